#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One zlib stream (RFC 1950) made or read whole in memory.
namespace korvale::platform::zlib {

// Compresses `data` into one finished stream with the given level, window bits
// and memory level and the default strategy. Nothing when the finished stream
// would not fit in `capacity` bytes or the compressor fails.
std::optional<std::string> deflateWhole(std::string_view data, int level, int windowBits, int memoryLevel,
                                        std::size_t capacity);

// Inflates the stream at the start of `stream`. Nothing unless the stream
// reaches its end, with a valid header and checksum, within `capacity` output
// bytes; bytes after the end of the stream are ignored. The output area starts
// at `expectedSize` bytes and grows only when the stream needs more.
std::optional<std::string> inflateWhole(std::string_view stream, std::size_t capacity, std::size_t expectedSize);

// Inflates one stream piece by piece, for streams whose output need not be kept
// whole: the stream takes what memory it needs whatever its size. Agrees with
// inflateWhole: the stream is accepted only when it reaches its end, with a
// valid header and checksum, within `outputLimit` output bytes, and input
// after its end is ignored.
class PieceInflater {
 public:
  // Receives each piece of output as it is made; false stops the stream.
  using Sink = std::function<bool(std::string_view piece)>;

  explicit PieceInflater(std::size_t outputLimit);
  ~PieceInflater();
  PieceInflater(const PieceInflater&) = delete;
  PieceInflater& operator=(const PieceInflater&) = delete;

  // Feeds the next piece of the stream; false once the stream is broken, has
  // outgrown its limit or the sink stopped it.
  bool feed(std::string_view input, const Sink& sink);
  // Whether the stream has reached its end.
  bool ended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvale::platform::zlib
