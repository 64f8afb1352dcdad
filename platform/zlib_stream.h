#pragma once

#include <cstddef>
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

}  // namespace korvale::platform::zlib
