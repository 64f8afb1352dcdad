#pragma once

#include <cstdint>
#include <string>

#include "common/result_slot.h"

namespace korvale::pellix {

inline constexpr std::size_t StreamReadSize = 1048576;
inline constexpr std::int64_t StreamThreshold = 134217728;

// A file longer than one piece is read on the host's GUI thread with its
// window messages dispatched between the pieces, and a call that the host asks
// to end stops there and gives the MD5 of no data, as an unreadable file does.
// A handler run there may hash another file meanwhile: every call keeps its
// own state.

// MD5 text of a file read in 1 MiB pieces through the system provider.
TextResult hashFileStreamed(const std::string& path);
// MD5 text of a file read whole into memory (in pieces of 8 MiB), with the library's own MD5.
TextResult hashFileWhole(const std::string& path);
// Whole below 128 MiB, streamed from there on.
TextResult hashFileAuto(const std::string& path);

}  // namespace korvale::pellix
