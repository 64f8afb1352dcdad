#include "app/quarantine/compressed_block.h"

#include <algorithm>
#include <new>
#include <optional>

#include "app/quarantine/little_endian.h"
#include "platform/zlib_stream.h"

namespace korvale::quarantine {

namespace {
constexpr int CompressionLevel = 6;
constexpr int WindowBits = 15;
constexpr int MemoryLevel = 8;
constexpr std::size_t HeaderSize = 8;
// Deflate never shrinks data more than 1032 to 1: a stored length beyond that
// cannot be true, and no memory is set aside for it in advance.
constexpr std::size_t MaxDeflateRatio = 1032;
}  // namespace

std::string packCompressedBlock(std::string_view data) {
  // A longer block would be refused by every reader: the file it holds would be lost.
  if (data.size() >= CompressedLengthLimit) return {};
  try {
    std::string block;
    appendLittleEndian32(block, CompressedBlockMagic);
    appendLittleEndian32(block, static_cast<std::uint32_t>(data.size()));
    if (data.empty()) return block;
    std::size_t capacity = data.size() + data.size() / 1000 + 1024;
    std::optional<std::string> stream =
        platform::zlib::deflateWhole(data, CompressionLevel, WindowBits, MemoryLevel, capacity);
    if (!stream) return {};
    block += *stream;
    return block;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

namespace {

// The stored length of an acceptable block header, or 0.
std::uint32_t acceptedLength(std::string_view header) {
  if (header.size() < HeaderSize || readLittleEndian32(header) != CompressedBlockMagic) return 0;
  std::uint32_t length = readLittleEndian32(header.substr(4));
  return length < CompressedLengthLimit ? length : 0;
}

}  // namespace

std::string unpackCompressedBlock(std::string_view block) {
  std::uint32_t length = acceptedLength(block);
  if (length == 0) return {};
  std::string_view stream = block.substr(HeaderSize);
  std::size_t expected = std::min<std::size_t>(length, stream.size() * MaxDeflateRatio);
  std::optional<std::string> data = platform::zlib::inflateWhole(stream, 2 * std::size_t{length}, expected);
  return data ? std::move(*data) : std::string();
}

bool PieceUnpacker::feed(std::string_view piece, const Sink& sink) {
  if (!inflater_) {
    std::size_t taken = std::min(HeaderSize - header_.size(), piece.size());
    header_.append(piece.substr(0, taken));
    piece.remove_prefix(taken);
    if (header_.size() < HeaderSize) return true;
    std::uint32_t length = acceptedLength(header_);
    if (length == 0) return false;
    inflater_ = std::make_unique<platform::zlib::PieceInflater>(2 * std::size_t{length});
  }
  return piece.empty() || inflater_->feed(piece, sink);
}

bool PieceUnpacker::complete() const { return inflater_ && inflater_->ended(); }

}  // namespace korvale::quarantine
