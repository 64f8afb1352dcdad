#include "platform/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace korvale::platform::zlib {

namespace {

// zlib counts in 32-bit units; larger areas are handed over in pieces.
constexpr std::size_t MaxPiece = UINT_MAX;

void offerInput(z_stream& stream, const char*& next, std::size_t& left) {
  if (stream.avail_in != 0 || left == 0) return;
  std::size_t piece = std::min(left, MaxPiece);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
  stream.avail_in = static_cast<uInt>(piece);
  next += piece;
  left -= piece;
}

// Points the stream at the unused rest of `output`, growing it (up to
// `capacity`) when it is full. False when no room is left.
bool offerOutput(z_stream& stream, std::string& output, std::size_t& used, std::size_t capacity) {
  if (stream.avail_out != 0) return true;
  if (used == capacity) return false;
  if (used == output.size()) {
    std::size_t grown = std::min(capacity, std::max<std::size_t>(output.size() * 2, 65536));
    try {
      output.resize(grown);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  std::size_t piece = std::min(output.size() - used, MaxPiece);
  stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
  stream.avail_out = static_cast<uInt>(piece);
  return true;
}

// An output area of `size` bytes to begin with; false when memory runs out.
bool sized(std::string& output, std::size_t size) {
  try {
    output.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Feeds the whole input through `step` (one deflate or inflate call, told
// whether the input is all given) until it stops answering Z_OK, the output
// growing up to `capacity`. True when the stream ended; `output` then holds
// exactly what it produced.
template <typename Step>
bool runStream(z_stream& stream, std::string_view input, std::string& output, std::size_t capacity, Step step) {
  const char* next = input.data();
  std::size_t left = input.size();
  std::size_t written = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    offerInput(stream, next, left);
    if (!offerOutput(stream, output, written, capacity)) break;
    uInt offered = stream.avail_out;
    status = step(left == 0);
    written += offered - stream.avail_out;
  }
  if (status != Z_STREAM_END) return false;
  output.resize(written);
  return true;
}

}  // namespace

std::optional<std::string> deflateWhole(std::string_view data, int level, int windowBits, int memoryLevel,
                                        std::size_t capacity) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::string output;
  // deflateBound is the most the stream can take, so this is usually the only allocation.
  bool ended = sized(output, std::min<std::size_t>(capacity, deflateBound(&stream, static_cast<uLong>(data.size())))) &&
               runStream(stream, data, output, capacity,
                         [&](bool allGiven) { return deflate(&stream, allGiven ? Z_FINISH : Z_NO_FLUSH); });
  deflateEnd(&stream);
  if (!ended) return std::nullopt;
  return output;
}

std::optional<std::string> inflateWhole(std::string_view input, std::size_t capacity, std::size_t expectedSize) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::string output;
  // Inflate answers Z_BUF_ERROR once it can make no progress, which ends the
  // run when the input runs out before the stream's end.
  bool ended = sized(output, std::min(capacity, expectedSize)) &&
               runStream(stream, input, output, capacity, [&](bool) { return inflate(&stream, Z_NO_FLUSH); });
  inflateEnd(&stream);
  if (!ended) return std::nullopt;
  return output;
}

struct PieceInflater::State {
  z_stream stream{};
  bool started = false;
  bool ended = false;
  bool failed = false;
  std::size_t outputLeft = 0;
  std::string piece;
};

PieceInflater::PieceInflater(std::size_t outputLimit) : state_(std::make_unique<State>()) {
  state_->outputLeft = outputLimit;
  state_->started = inflateInit(&state_->stream) == Z_OK;
  state_->failed = !state_->started;
}

PieceInflater::~PieceInflater() {
  if (state_->started) inflateEnd(&state_->stream);
}

bool PieceInflater::ended() const { return state_->ended; }

bool PieceInflater::feed(std::string_view input, const Sink& sink) {
  State& s = *state_;
  constexpr std::size_t PieceSize = 64 * 1024;
  const char* next = input.data();
  std::size_t left = input.size();
  while (!s.failed && !s.ended) {
    offerInput(s.stream, next, left);
    // With no output allowed any more, inflate may still read up to the stream's end.
    std::size_t room = std::min(PieceSize, s.outputLeft);
    if (s.piece.empty() && !sized(s.piece, PieceSize)) {
      s.failed = true;
      break;
    }
    s.stream.next_out = reinterpret_cast<Bytef*>(s.piece.data());
    s.stream.avail_out = static_cast<uInt>(room);
    int status = inflate(&s.stream, Z_NO_FLUSH);
    std::size_t made = room - s.stream.avail_out;
    s.outputLeft -= made;
    if (made > 0 && !sink(std::string_view(s.piece.data(), made))) s.failed = true;
    if (status == Z_STREAM_END) {
      s.ended = true;
    } else if (status == Z_BUF_ERROR) {
      // No progress: either the input is used up (wait for more) or no room was left.
      if (s.stream.avail_in != 0 || left != 0) s.failed = true;
      break;
    } else if (status != Z_OK) {
      s.failed = true;
    } else if (s.stream.avail_in == 0 && left == 0 && s.stream.avail_out != 0) {
      break;  // everything given was taken and nothing more is pending
    }
  }
  return !s.failed;
}

}  // namespace korvale::platform::zlib
