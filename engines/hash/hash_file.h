#pragma once

#include <cstdint>
#include <string>

#include "common/result_slot.h"

namespace korvale::pellix {

inline constexpr std::size_t StreamReadSize = 1048576;
inline constexpr std::int64_t StreamThreshold = 134217728;

// MD5 text of a file read in 1 MiB pieces through the system provider.
TextResult hashFileStreamed(const std::string& path);
// MD5 text of a file read whole into memory, with the library's own MD5.
TextResult hashFileWhole(const std::string& path);
// Whole below 128 MiB, streamed from there on.
TextResult hashFileAuto(const std::string& path);

}  // namespace korvale::pellix
