/*
 * Helpers for tests that lay out and inspect the run directory's quarantine folder, and that write
 * quarantine files by packing a record and then enciphering it.
 */
#include "tests/app/quarantine/quarantine_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/files.h"

namespace korvale::quarantine::testing {

std::string quarantineFolder() {
  std::string folder = platform::programFolder() + "/QZVirBin";
  platform::ensureDirectory(folder);
  return folder;
}

std::vector<std::string> quarantineNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(quarantineFolder()))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

void emptyQuarantineFolder() {
  // Each entry is handed to removeTree, so the folder itself stays.
  for (const auto& entry : std::filesystem::directory_iterator(quarantineFolder()))
    test::removeTree(entry.path().string());
}

void writeSealedRecord(const std::string& path, std::string_view record, std::string_view password) {
  std::string sealed = encipherBlock(packCompressedBlock(record), password);
  // An empty result means packing or enciphering refused the record. This assertion ends only the
  // helper, so no file is written.
  ASSERT_FALSE(sealed.empty());
  test::writeFile(path, sealed);
}

}  // namespace korvale::quarantine::testing
