#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale::test {

// One entry of a test archive, written as given, however unsafe its name.
struct ZipEntry {
  std::string name;
  std::string data;
  enum Kind { File, Folder, SymbolicLink } kind = File;
  bool utf8Name = true;  // the entry says its name is UTF-8; else the name's bytes stand as they are
  // The entry's time (local), 2021-06-15 10:20:30 unless told.
  unsigned year = 2021, month = 6, day = 15, hour = 10, minute = 20, second = 30;
  // The entry's content is `data` this many times over: large entries without large strings.
  std::size_t times = 1;
};

// Writes a ZIP archive of `entries`, in their order, made on Unix (minizip).
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Lists the entry at `index` of the archive at `path` once more, at the end of
// its directory: a second entry of the same name, local header and data.
void listEntryAgain(const std::string& path, std::size_t index);

// Grows the archive at `path` to `size` bytes by a gap of zero bytes before
// its directory, which entries never read: a large archive that costs no disk.
void growBeforeDirectory(const std::string& path, std::uint64_t size);

}  // namespace korvale::test
