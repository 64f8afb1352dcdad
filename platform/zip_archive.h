#pragma once

#include <string>

namespace korvale::platform {

// Unpacks the ZIP archive `archive` into `folder`, entry by entry in archive
// order; true when every entry was unpacked.
//
// `folder` is made first, with every missing parent, even when the archive
// then turns out unusable. The archive must begin with a local file header
// whose 32-bit value at byte 24 is positive. Entry names use "/" (a "\"
// counts as one too) and are UTF-8 when the entry says so, GBK otherwise.
// A folder entry (attribute 0x10) makes its folder and missing parents; a
// file entry is written into a folder that must exist already, in 16 KiB
// pieces, and takes the entry's time (local time) once written whole.
// Written files get the normal mode 0644, also one that was there before.
//
// Nothing is ever written outside `folder`: an entry named by an absolute
// path, with a drive or with a ".." piece, or one that is a symbolic link,
// fails the unpacking. The first entry that fails ends it; what was written
// before stays.
bool unpackZipArchive(const std::string& archive, const std::string& folder);

}  // namespace korvale::platform
