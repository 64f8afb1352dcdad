/*
 * Builds ZIP archives for tests with minizip and then edits their bytes directly. writeZip makes
 * the archive; listEntryAgain and growBeforeDirectory read it back, find the end record at its
 * last 22 bytes, and rewrite the directory's count, size and offset fields to match the bytes they
 * add.
 */
#include "tests/support/zip_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>

#include "tests/support/files.h"

namespace korvale::test {

namespace {

// Version made by: the high byte names the host system (Unix), so readers take the high 16 bits of
// the external attributes as a Unix mode.
constexpr unsigned long MadeOnUnix = 3 << 8 | 20;
constexpr unsigned long Utf8NameFlag = 0x800;

// Puts the Unix type and permission bits in the high 16 bits; folders also set the MS-DOS
// directory bit 0x10.
unsigned long attributesOf(const ZipEntry& entry) {
  switch (entry.kind) {
    case ZipEntry::Folder: return (static_cast<unsigned long>(S_IFDIR | 0755) << 16) | 0x10;
    case ZipEntry::SymbolicLink: return static_cast<unsigned long>(S_IFLNK | 0777) << 16;
    case ZipEntry::File: break;
  }
  return static_cast<unsigned long>(S_IFREG | 0644) << 16;
}

// Reads `size` bytes at `at`, least significant first; the caller keeps `at + size` inside
// `bytes`.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void putLittleEndian(std::string& bytes, std::size_t at, int size, std::uint32_t value) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << path;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    // The date fields follow struct tm, whose month counts from 0, so June (6) is written as 5.
    info.tmz_date = {entry.second, entry.minute, entry.hour, entry.day, entry.month - 1, entry.year};
    info.external_fa = attributesOf(entry);
    ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   MadeOnUnix, entry.utf8Name ? Utf8NameFlag : 0),
              ZIP_OK)
        << entry.name;
    // An entry with empty data is written with no content, whatever `times` says.
    for (std::size_t i = 0; i < entry.times && !entry.data.empty(); ++i) {
      ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The archives written above end in a directory end record of 22 bytes,
// without a comment; where it starts.
std::size_t directoryEnd(const std::string& zip) {
  // A string shorter than 22 bytes is checked from 0, so the signature check fails instead of
  // reading before the start.
  std::size_t end = zip.size() < 22 ? 0 : zip.size() - 22;
  EXPECT_EQ(littleEndian(zip, end, 4), 0x06054B50u);
  return end;
}

void listEntryAgain(const std::string& path, std::size_t index) {
  std::string zip = readFile(path);
  std::size_t end = directoryEnd(zip);
  // End record fields: the directory's size sits at offset 12 and its start at offset 16.
  std::size_t directory = littleEndian(zip, end + 16, 4), directorySize = littleEndian(zip, end + 12, 4);
  // A directory entry: 46 bytes, then its name, extra field and comment.
  auto entrySize = [&](std::size_t at) {
    // Name, extra field and comment lengths sit at offsets 28, 30 and 32; an entry named "a" with
    // neither of the others takes 47 bytes.
    return 46 + littleEndian(zip, at + 28, 2) + littleEndian(zip, at + 30, 2) + littleEndian(zip, at + 32, 2);
  };
  std::size_t at = directory;
  for (std::size_t i = 0; i < index; ++i) at += entrySize(at);
  std::string entry = zip.substr(at, entrySize(at));
  // Inserts right after the last directory entry, which is where the end record began, so the end
  // record moves forward by the copy's size.
  zip.insert(directory + directorySize, entry);
  end += entry.size();
  // Both entry counts, this disk's at 8 and the total at 10, go up by one.
  for (std::size_t count : {end + 8, end + 10}) putLittleEndian(zip, count, 2, littleEndian(zip, count, 2) + 1);
  putLittleEndian(zip, end + 12, 4, static_cast<std::uint32_t>(directorySize + entry.size()));
  writeFile(path, zip);
}

void growBeforeDirectory(const std::string& path, std::uint64_t size) {
  std::string zip = readFile(path);
  std::size_t end = directoryEnd(zip), directory = littleEndian(zip, end + 16, 4);
  ASSERT_GE(size, zip.size());
  std::uint64_t gap = size - zip.size();
  // For a 300-byte archive grown to 1000 bytes, the gap is 700 and the directory offset moves
  // forward by 700.
  putLittleEndian(zip, end + 16, 4, static_cast<std::uint32_t>(directory + gap));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(zip.data(), static_cast<std::streamsize>(directory));
  out.seekp(static_cast<std::streamoff>(directory + gap));  // leaves a hole, read as zero bytes
  out.write(zip.data() + directory, static_cast<std::streamsize>(zip.size() - directory));
  ASSERT_TRUE(out.flush()) << path;
}

}  // namespace korvale::test
