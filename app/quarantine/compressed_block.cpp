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

std::string unpackCompressedBlock(std::string_view block) {
  if (block.size() < HeaderSize || readLittleEndian32(block) != CompressedBlockMagic) return {};
  std::uint32_t length = readLittleEndian32(block.substr(4));
  if (length == 0 || length >= CompressedLengthLimit) return {};
  std::string_view stream = block.substr(HeaderSize);
  std::size_t expected = std::min<std::size_t>(length, stream.size() * MaxDeflateRatio);
  std::optional<std::string> data = platform::zlib::inflateWhole(stream, 2 * std::size_t{length}, expected);
  return data ? std::move(*data) : std::string();
}

}  // namespace korvale::quarantine
