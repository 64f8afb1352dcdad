#include "tests/support/zip_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace korvale::test {

namespace {

constexpr unsigned long MadeOnUnix = 3 << 8 | 20;
constexpr unsigned long Utf8NameFlag = 0x800;

unsigned long attributesOf(const ZipEntry& entry) {
  switch (entry.kind) {
    case ZipEntry::Folder: return (static_cast<unsigned long>(S_IFDIR | 0755) << 16) | 0x10;
    case ZipEntry::SymbolicLink: return static_cast<unsigned long>(S_IFLNK | 0777) << 16;
    case ZipEntry::File: break;
  }
  return static_cast<unsigned long>(S_IFREG | 0644) << 16;
}

}  // namespace

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << path;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date = {entry.second, entry.minute, entry.hour, entry.day, entry.month - 1, entry.year};
    info.external_fa = attributesOf(entry);
    ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   MadeOnUnix, entry.utf8Name ? Utf8NameFlag : 0),
              ZIP_OK)
        << entry.name;
    if (!entry.data.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

}  // namespace korvale::test
