// What the start-up sweep makes of records of batches it finds in a folder:
// it finishes only what it can prove a batch of the program's made, and leaves
// every other file alone.
#include "platform/batch_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/folder_listing.h"
#include "tests/support/files.h"

namespace korvale::platform {
namespace {

constexpr char Record[] = ".korvale-batch-Q7r2Zx";
constexpr char Waiting[] = ".a.def.korvale-tmp-AAAAAA";

FileIdentity identityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {static_cast<std::uint64_t>(st.st_ino), st.st_size};
}

// "a.def" holds "old a" and its new content waits beside it; the record names them.
std::string recordOfAWaitingFile(const test::ScratchFolder& folder) {
  test::writeFile(folder / "a.def", "old a");
  test::writeFile(folder / Waiting, "new a!");
  return composeBatchRecord({{"a.def", Waiting, identityOf(folder / Waiting), identityOf(folder / "a.def")}});
}

TEST(BatchRecord, OnlyWhatARecordProvesIsFinishedAndNoOtherFileIsTouched) {
  using Content = std::map<std::string, std::string>;
  const struct {
    const char* what;
    // Sets the folder up; answers what it holds after the start.
    std::function<Content(const test::ScratchFolder&)> setUp;
  } cases[] = {
      {"a batch cut short is finished",
       [](const test::ScratchFolder& f) {
         test::writeFile(f / Record, recordOfAWaitingFile(f));
         return Content{{"a.def", "new a!"}};
       }},
      {"a record whose files are all gone goes, and nothing else",
       [](const test::ScratchFolder& f) {
         test::writeFile(f / "a.def", "kept");
         test::writeFile(f / Record, composeBatchRecord({{"a.def", Waiting, {1, 6}, identityOf(f / "a.def")},
                                                         {"b.def", ".b.def.korvale-tmp-BBBBBB", {2, 6}, {}}}));
         return Content{{"a.def", "kept"}};
       }},
      {"a file at a recorded name that is not the one recorded stays, with the record",
       [](const test::ScratchFolder& f) {
         test::writeFile(f / "a.def", "old a");
         test::writeFile(f / Waiting, "other");
         const std::string record =
             composeBatchRecord({{"a.def", Waiting, {identityOf(f / Waiting).inode, 6}, identityOf(f / "a.def")}});
         test::writeFile(f / Record, record);
         return Content{{"a.def", "old a"}, {Waiting, "other"}, {Record, record}};
       }},
      {"a target that is not the one recorded keeps the whole batch as it is",
       [](const test::ScratchFolder& f) {
         const std::string record = recordOfAWaitingFile(f);
         test::writeFile(f / "a.def", "the user's own a");
         test::writeFile(f / Record, record);
         return Content{{"a.def", "the user's own a"}, {Waiting, "new a!"}, {Record, record}};
       }},
      {"a record cut short stays, and the leftovers it would name are swept",
       [](const test::ScratchFolder& f) {
         const std::string record = recordOfAWaitingFile(f);
         const std::string cut = record.substr(0, record.size() - 2);
         test::writeFile(f / Record, cut);
         return Content{{"a.def", "old a"}, {Record, cut}};
       }},
      {"a record that names a file of no leftover's name stays, and so does the file",
       [](const test::ScratchFolder& f) {
         test::writeFile(f / "a.def", "old a");
         test::writeFile(f / "notes.txt", "the user's");
         std::string record = composeBatchRecord({{"a.def", "notes.txt", identityOf(f / "notes.txt"), {}}});
         test::writeFile(f / Record, record);
         return Content{{"a.def", "old a"}, {"notes.txt", "the user's"}, {Record, record}};
       }},
      {"a record that names a file in another folder stays",
       [](const test::ScratchFolder& f) {
         recordOfAWaitingFile(f);
         std::string outside = composeBatchRecord({{"../a.def", Waiting, identityOf(f / Waiting), {}}});
         test::writeFile(f / Record, outside);
         return Content{{"a.def", "old a"}, {Record, outside}};
       }},
      {"files of the user's under names like the program's stay",
       [](const test::ScratchFolder& f) {
         test::writeFile(f / ".korvale-batch-abc", "korvale batch record 1\n");
         test::writeFile(f / "korvale-batch", "x");
         test::writeFile(f / ".korvale-batch-Q7r2Zx.txt", "y");
         test::writeFile(f / ".korvale-batch-Zz9900", "not a record");
         return Content{{".korvale-batch-abc", "korvale batch record 1\n"},
                        {"korvale-batch", "x"},
                        {".korvale-batch-Q7r2Zx.txt", "y"},
                        {".korvale-batch-Zz9900", "not a record"}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder folder;
    const Content expected = c.setUp(folder);
    removeReplaceLeftovers(folder.path());
    Content now;
    for (const auto& [name, summary] : test::folderContent(folder.path())) now[name] = test::readFile(folder / name);
    EXPECT_EQ(now, expected);
  }
}

// A batch still being written holds its record locked: another start, of the
// program or of a host that loads the library, leaves it to its writer.
TEST(BatchRecord, ABatchStillBeingWrittenIsLeftToItsWriter) {
  test::ScratchFolder folder;
  test::writeFile(folder / Record, recordOfAWaitingFile(folder));
  const int held = open((folder / Record).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  removeReplaceLeftovers(folder.path());
  EXPECT_EQ(test::readFile(folder / "a.def"), "old a");
  EXPECT_EQ(test::readFile(folder / Waiting), "new a!") << "the sweep keeps what the record needs";
  EXPECT_TRUE(std::filesystem::exists(folder / Record));
  close(held);
  removeReplaceLeftovers(folder.path());
  EXPECT_EQ(test::readFile(folder / "a.def"), "new a!");
  EXPECT_EQ(test::folderContent(folder.path()).size(), 1u);
}

}  // namespace
}  // namespace korvale::platform
