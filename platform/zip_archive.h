#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale::platform {

// What one unpacking may write.
struct UnpackBounds {
  // The bytes of all entries together as they come out of the archive,
  // whatever its headers claim.
  std::uint64_t mostBytes;
  // The share of the folder's file system, in percent of its size, that stays
  // free for its users: no more is written than lies above it at the start.
  unsigned keptFreePercent;
};

// What one unpacking made, in the order made: the files and folders that were
// not there before it ("folder" itself too when it made it).
struct Unpacked {
  std::vector<std::string> files, folders;
};

// Told the path of each file or folder that the unpacking is about to make,
// before it makes it; answering false fails the unpacking there.
using BeforeMaking = std::function<bool(const std::string& path, bool folder)>;

// Unpacks the ZIP archive `archive` into `folder`, entry by entry in archive
// order, within `bounds`; true when every entry was unpacked, and then `made`,
// when given, tells what the unpacking made. `beforeMaking`, when given, is
// told of each file and folder before it is made.
//
// `folder` is made first, with every missing parent, before the archive is
// looked at. The archive must begin with a local file header whose 32-bit
// value at byte 24 is positive. Entry names use "/" (a "\" counts as one too)
// and are UTF-8 when the entry says so, GBK otherwise.
// A folder entry (attribute 0x10) makes its folder and missing parents; a
// file entry is written into a folder that must exist already, in 16 KiB
// pieces, and takes the entry's time (local time) once written whole.
// Written files get the normal mode 0644, also one that was there before.
//
// Nothing is ever written outside `folder`: an entry named by an absolute
// path, with a drive or with a ".." piece, or one that is a symbolic link,
// fails the unpacking. The first entry that fails ends it (a full disk too).
//
// An unpacking that would go beyond its bounds is refused, and so is one of
// entries that share their data (two entries of the directory whose local
// headers and data overlap, such as one entry listed twice): it stops before
// the first byte too many.
//
// An unpacking that fails takes away every file and folder that it made,
// `folder` too when it made it; what was there before stays, also a file it
// wrote over.
bool unpackZipArchive(const std::string& archive, const std::string& folder, const UnpackBounds& bounds,
                      Unpacked* made = nullptr, const BeforeMaking& beforeMaking = {});

// Removes what an unpacking made, last made first, but the file `kept` (none
// when empty), whatever path the archive named it by: each file, then each
// folder that is empty by then. A folder that holds anything else, come from
// elsewhere, stays.
void removeUnpacked(const Unpacked& made, const std::string& kept = "");

}  // namespace korvale::platform
