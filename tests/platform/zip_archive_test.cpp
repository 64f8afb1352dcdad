#include "platform/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/own_mounts.h"
#include "tests/support/zip_writer.h"

namespace korvale::platform {
namespace {

using test::ZipEntry;

// Bounds that no archive here reaches.
const UnpackBounds Wide{std::numeric_limits<std::uint64_t>::max(), 0};

struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool folderIsEmpty(const std::string& path) {
  std::string listing;
  for (const char* name : {"a", "x"}) listing += pathExists(path + "/" + name) ? name : "";
  return isDirectory(path) && listing.empty();
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  std::string archive() const { return scratch / "update.zip"; }
  test::ScratchFolder scratch;
};

TEST_F(ZipArchiveTest, UnpacksFoldersAndFilesInArchiveOrderWithTheirTimes) {
  std::string big = test::randomBytes(40000, 7);  // more than two 16 KiB pieces
  std::string gbkName = *utf8ToGbk("更新.txt");
  ZipEntry dated{"sub/a.txt", "alpha"};
  dated.year = 2019, dated.month = 2, dated.day = 3, dated.hour = 4, dated.minute = 5, dated.second = 6;
  ZipEntry gbkEntry{gbkName, "gbk"};
  gbkEntry.utf8Name = false;
  test::writeZip(archive(), {{"sub/", "", ZipEntry::Folder},
                             dated,
                             {"top.bin", big},
                             {"sub/deeper/x/", "", ZipEntry::Folder},  // its parent has no entry of its own
                             {"说明.txt", "utf-8 name"},
                             gbkEntry,
                             {"sub\\back.txt", "backslash"}});
  std::string target = scratch / "out/new/deep";
  // An older file in the way, read-only, is overwritten and becomes normal.
  std::filesystem::create_directories(target);
  test::writeFile(target + "/top.bin", "old");
  ASSERT_EQ(chmod((target + "/top.bin").c_str(), 0444), 0);

  ASSERT_TRUE(unpackZipArchive(archive(), target, Wide));
  // Times first: reading a file would move its access time.
  EXPECT_EQ(statusOf(target + "/sub/a.txt").st_mtime, localTime(2019, 2, 3, 4, 5, 6));
  EXPECT_EQ(statusOf(target + "/sub/a.txt").st_atime, localTime(2019, 2, 3, 4, 5, 6));
  EXPECT_EQ(statusOf(target + "/top.bin").st_mtime, localTime(2021, 6, 15, 10, 20, 30));
  EXPECT_EQ(statusOf(target + "/top.bin").st_mode & 07777, 0644u);
  EXPECT_EQ(test::readFile(target + "/sub/a.txt"), "alpha");
  EXPECT_EQ(test::readFile(target + "/top.bin"), big);
  EXPECT_TRUE(isDirectory(target + "/sub/deeper/x"));
  EXPECT_EQ(test::readFile(target + "/说明.txt"), "utf-8 name");
  EXPECT_EQ(test::readFile(target + "/更新.txt"), "gbk");
  EXPECT_EQ(test::readFile(target + "/sub/back.txt"), "backslash");
}

// The folder is made before the archive is tested, and goes again with its
// parents when the archive is no archive.
TEST_F(ZipArchiveTest, TheFolderIsMadeBeforeTheArchiveIsTested) {
  test::writeZip(archive(), {{"a", "entry data"}});
  std::string zip = test::readFile(archive());
  std::string negative = zip;
  negative.replace(24, 4, std::string("\x00\x00\x00\x80", 4));  // upper half of the name length word
  const struct {
    const char* what;
    std::string content;  // nothing written when empty
  } cases[] = {
      {"missing archive", ""},
      {"31 bytes", zip.substr(0, 31)},
      {"another signature", "Rar!" + zip.substr(4)},
      {"value at 24 zero", zip.substr(0, 24) + std::string(4, '\0') + zip.substr(28)},
      {"value at 24 negative", negative},
  };
  for (const auto& c : cases) {
    std::string source = scratch / "bad.zip";
    std::remove(source.c_str());
    if (!c.content.empty()) test::writeFile(source, c.content);
    std::string target = scratch / (std::string("made/") + c.what);
    EXPECT_FALSE(unpackZipArchive(source, target, Wide)) << c.what;
    EXPECT_FALSE(pathExists(scratch / "made")) << c.what;
    // A folder that was there stays.
    std::filesystem::create_directories(target);
    EXPECT_FALSE(unpackZipArchive(source, target, Wide)) << c.what;
    EXPECT_TRUE(folderIsEmpty(target)) << c.what;
    test::removeTree(scratch / "made");
  }
}

TEST_F(ZipArchiveTest, AFileWhoseFolderHasNoEntryEndsTheUnpackingAndWhatCameBeforeGoes) {
  test::writeZip(archive(), {{"a", "first"}, {"missing/inner.txt", "inner"}, {"x", "after"}});
  std::string target = scratch / "out";
  EXPECT_FALSE(unpackZipArchive(archive(), target, Wide));
  EXPECT_FALSE(pathExists(target));
}

TEST_F(ZipArchiveTest, NothingIsWrittenOutsideTheFolder) {
  std::string outside = scratch / "escaped.txt";
  const ZipEntry cases[] = {
      {"../escaped.txt", "up"},
      {"a/../../escaped.txt", "up through a folder"},
      {"..\\escaped.txt", "up with a backslash"},
      {outside, "absolute"},
      {"\\" + outside.substr(1), "absolute with a backslash"},
      {"C:/escaped.txt", "drive"},
      {"escaped.txt", outside, ZipEntry::SymbolicLink},
  };
  for (const ZipEntry& bad : cases) {
    std::string target = scratch / "in";
    test::removeTree(target);
    test::writeZip(archive(), {{"a", "first"}, bad, {"x", "after"}});
    EXPECT_FALSE(unpackZipArchive(archive(), target, Wide)) << bad.name;
    EXPECT_FALSE(pathExists(outside)) << bad.name;
    EXPECT_FALSE(pathExists(target)) << bad.name;
  }
}

// Each archive fails at its last entry, after the others were unpacked: what
// the unpacking made goes, what was there before stays, also a file it wrote
// over. A full disk ends the unpacking as any failing entry does.
TEST_F(ZipArchiveTest, AFailedUnpackingTakesAwayWhatItMade) {
  constexpr std::uint64_t Full = 64 << 10;
  const std::vector<ZipEntry> before{{"sub/", "", ZipEntry::Folder}, {"sub/deeper/", "", ZipEntry::Folder},
                                     {"sub/deeper/a", "a"}, {"old", "new"}, {"b", "b"}};
  const struct {
    const char* what;
    ZipEntry last;
    bool fullDisk;
  } cases[] = {
      {"a file whose folder has no entry", {"missing/inner.txt", "inner"}, false},
      {"a .. entry", {"sub/../../escaped.txt", "up"}, false},
      {"a link", {"link", "/etc/passwd", ZipEntry::SymbolicLink}, false},
      {"a file that fills the disk", {"big", test::randomBytes(Full + 1, 8)}, true},
  };
  for (const auto& c : cases) {
    std::vector<ZipEntry> entries = before;
    entries.push_back(c.last);
    test::writeZip(archive(), entries);
    std::string target = scratch / "out";
    test::removeTree(target);
    std::filesystem::create_directories(target + "/kept");
    test::writeFile(target + "/kept/file", "kept");
    test::writeFile(target + "/old", "there before");
    std::optional<int> unpacked = test::runWithFileSizeLimit(c.fullDisk ? Full : 1 << 30, test::AtSizeLimit::WriteFails,
                                                             [&] { return unpackZipArchive(archive(), target, Wide) ? 1 : 0; });
    EXPECT_EQ(unpacked, 0) << c.what;
    EXPECT_EQ(test::folderTree(target), (std::set<std::string>{"kept", "kept/file", "old"})) << c.what;
    EXPECT_EQ(test::readFile(target + "/old"), "new") << c.what;
  }
}

// What a whole unpacking made can be taken away but for one file, whatever
// path named it, and the folders that hold it; what was there before stays.
TEST_F(ZipArchiveTest, WhatAnUnpackingMadeCanGoButForOneFile) {
  test::writeZip(archive(), {{"sub/", "", ZipEntry::Folder},
                             {"sub/deeper/", "", ZipEntry::Folder},
                             {"sub/deeper/a", "a"},
                             {"sub/./program", "the program"},
                             {"old", "new"},
                             {"kept/b", "b"}});
  std::string target = scratch / "out";
  std::filesystem::create_directories(target + "/kept");
  test::writeFile(target + "/old", "there before");
  Unpacked made;
  ASSERT_TRUE(unpackZipArchive(archive(), target, Wide, &made));
  EXPECT_EQ(made.folders, (std::vector<std::string>{target + "/sub", target + "/sub/deeper"}));
  EXPECT_EQ(made.files,
            (std::vector<std::string>{target + "/sub/deeper/a", target + "/sub/./program", target + "/kept/b"}));

  removeUnpacked(made, target + "/sub/program");
  EXPECT_EQ(test::folderTree(target), (std::set<std::string>{"kept", "old", "sub", "sub/program"}));
  EXPECT_EQ(test::readFile(target + "/sub/program"), "the program");
  removeUnpacked(made);
  EXPECT_EQ(test::folderTree(target), (std::set<std::string>{"kept", "old"}));
  EXPECT_EQ(test::readFile(target + "/old"), "new");
}

// Each new file and folder is told before it is there, with its kind, so a
// record of them holds all that a kill at any moment leaves; what was there
// before is not told. A refusal stops the unpacking before that one is made.
TEST_F(ZipArchiveTest, EachFileAndFolderIsToldBeforeItIsMade) {
  test::writeZip(archive(), {{"sub/", "", ZipEntry::Folder}, {"sub/a", "a"}, {"old", "new"}, {"b", "b"}});
  std::string target = scratch / "out";
  std::filesystem::create_directories(target);
  test::writeFile(target + "/old", "there before");
  for (std::size_t refused : {std::size_t{0}, std::size_t{2}, std::size_t{99}}) {
    std::filesystem::remove_all(target + "/sub");
    std::filesystem::remove(target + "/b");
    std::vector<std::pair<std::string, bool>> told;
    bool unpacked = unpackZipArchive(archive(), target, Wide, nullptr, [&](const std::string& path, bool folder) {
      EXPECT_FALSE(pathExists(path)) << path;
      told.emplace_back(path, folder);
      return told.size() != refused + 1;
    });
    std::vector<std::pair<std::string, bool>> all{
        {target + "/sub", true}, {target + "/sub/a", false}, {target + "/b", false}};
    EXPECT_EQ(unpacked, refused >= all.size()) << refused;
    EXPECT_EQ(told, std::vector(all.begin(), all.begin() + std::min(refused + 1, all.size()))) << refused;
    if (refused < all.size()) {
      EXPECT_FALSE(pathExists(all[refused].first)) << refused;
    }
    EXPECT_EQ(test::readFile(target + "/old"), refused >= 2 ? "new" : "there before") << refused;
  }
}

// Each archive would unpack whole but for the bound it names. Refused, the
// unpacking stops and takes away what it made; what was there before stays,
// also a file it wrote over.
TEST_F(ZipArchiveTest, AnUnpackingBeyondItsBoundsIsRefusedAndTakesAwayWhatItMade) {
  const std::string first = test::randomBytes(40000, 11), second = test::randomBytes(30000, 12);
  const std::vector<ZipEntry> entries{{"sub/", "", ZipEntry::Folder}, {"sub/a", first}, {"old", second}};
  const std::uint64_t all = first.size() + second.size();
  const struct {
    const char* what;
    std::uint64_t mostBytes;
    std::size_t listedAgain;  // the entry listed once more in the directory; 0 for none
    bool unpacked;
  } cases[] = {
      {"all bytes within the bound", all, 0, true},
      {"a byte beyond the bound", all - 1, 0, false},
      {"the last entry listed twice", all * 2, 2, false},
      {"the first file entry listed twice", all * 2, 1, false},
  };
  for (const auto& c : cases) {
    test::writeZip(archive(), entries);
    if (c.listedAgain) test::listEntryAgain(archive(), c.listedAgain);
    std::string target = scratch / "out";
    test::removeTree(target);
    std::filesystem::create_directories(target + "/kept");
    test::writeFile(target + "/kept/file", "kept");
    test::writeFile(target + "/old", "there before");
    EXPECT_EQ(unpackZipArchive(archive(), target, {c.mostBytes, 0}), c.unpacked) << c.what;
    if (c.unpacked) {
      EXPECT_EQ(test::readFile(target + "/sub/a"), first) << c.what;
      EXPECT_EQ(test::readFile(target + "/old"), second) << c.what;
    } else {
      EXPECT_EQ(test::folderTree(target), (std::set<std::string>{"kept", "kept/file", "old"})) << c.what;
      EXPECT_EQ(test::readFile(target + "/kept/file"), "kept") << c.what;
    }
  }
}

// On a file system of 4 MiB, an entry of 3.5 MiB fits when 5% of it is kept
// free, not when 20% is; refused, the unpacking takes away the folders it made.
TEST_F(ZipArchiveTest, AnUnpackingLeavesTheKeptShareOfItsFileSystemFree) {
  constexpr std::size_t FileSystem = 4 << 20;
  ZipEntry big{"sub/big", std::string(FileSystem / 8, 'x')};
  big.times = 7;
  test::writeZip(archive(), {{"sub/", "", ZipEntry::Folder}, big});
  std::string place = scratch / "small";
  std::filesystem::create_directories(place);
  for (unsigned kept : {5u, 20u}) {
    int answer = test::onFileSystemOfSize(place, FileSystem, [&] {
      std::string target = place + "/made/out";
      bool unpacked = unpackZipArchive(archive(), target, {std::numeric_limits<std::uint64_t>::max(), kept});
      if (unpacked) return test::readFile(target + "/sub/big").size() == FileSystem / 8 * 7 ? 1 : 3;
      return std::filesystem::is_empty(place) ? 0 : 2;
    });
    EXPECT_EQ(answer, kept == 5 ? 1 : 0) << kept << "% kept; " << (answer == 100 ? "no file system of its own" : "");
  }
}

}  // namespace
}  // namespace korvale::platform
