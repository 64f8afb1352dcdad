// Learn and unlearn calls on a disk that fills up while they save: "Def" on a
// small file system of its own, filled up to a few free pages, where each
// store file that a call changes needs a page of its own, and the record of
// the save, which names them, one more.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/engines/learning/orvund_library.h"
#include "tests/support/own_mounts.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1, LearnWhite = 2, Unlearn = 3;

class FullDisk : public OrvundTest {
 protected:
  // Runs `body` in a child process that sees "Def" on a file system of 64 pages.
  static int onSmallDisk(const std::function<int()>& body) {
    return onFileSystemOfSize(defFolder(), 64 * 4096, body);
  }
  // Leaves exactly `pages` pages free there: a file in "Def" takes up the rest.
  static bool leaveFreePages(std::uint64_t pages) {
    struct statvfs disk {};
    if (statvfs(defFolder().c_str(), &disk) != 0 || disk.f_bavail < pages) return false;
    const int fd = open(fillerFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const auto rest = static_cast<off_t>((disk.f_bavail - pages) * disk.f_frsize);
    const bool taken = rest == 0 || fallocate(fd, 0, 0, rest) == 0;
    close(fd);
    return taken && statvfs(defFolder().c_str(), &disk) == 0 && disk.f_bavail == pages;
  }
  static void giveRoom() { std::filesystem::remove(fillerFile()); }
  static std::string fillerFile() { return defFolder() + "/filler"; }

  // Eleven FeatureWindows, of slots 1 to 11.
  const SpreadSample spread = spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 160);
  const std::string path = spread.sample.writeTo(samples, "f");
};

// A store of one window of its slot, not one of the sample's.
std::string storedBefore(int slot) { return filler(13, 170 + slot) + Probe[slot - 1].substr(0, 1); }

// A learn call that changes eleven store files puts all of them in place or
// none. When none, it fails, and memory holds what the files hold: scoring
// finds nothing learned, and once there is room the same call learns it all.
TEST_F(FullDisk, ALearnCallPutsAllItsStoreFilesInPlaceOrNone) {
  std::map<int, std::string> before;
  for (int slot = 1; slot <= 12; ++slot) before[slot] = storedBefore(slot);
  const struct {
    std::uint64_t freePages;
    std::int32_t answer;
    int replaced;        // of the eleven store files that the call changes
    std::int32_t score;  // with the Deep rule, right after the call
    std::int32_t again;  // the same call once there is room
  } cases[] = {{0, -1, 0, 0, 11}, {1, -1, 0, 0, 11},  {2, -1, 0, 0, 11},    {4, -1, 0, 0, 11},
               {6, -1, 0, 0, 11}, {8, -1, 0, 0, 11}, {11, -1, 0, 0, 11}, {12, 11, 11, 91, -1}};
  const std::string outcome = samples / "outcome";
  for (const auto& c : cases) {
    const int status = onSmallDisk([&] {
      writeStores(before, {});
      initialize();
      if (!leaveFreePages(c.freePages)) return 101;
      const std::int32_t answer = engine(path, LearnBlack, 0);
      int replaced = 0, torn = 0;
      for (int slot = 1; slot <= 11; ++slot) {
        const std::string now = readFile(blackFile(slot));
        replaced += now == before[slot] + spread.windows.at(slot);
        torn += now != before[slot] && now != before[slot] + spread.windows.at(slot);
      }
      const std::size_t entries = defContent().size();
      const std::int32_t score = engine(path, Score, 1);
      giveRoom();
      const std::int32_t again = engine(path, LearnBlack, 0);
      int learned = 0;
      for (int slot = 1; slot <= 11; ++slot) learned += readFile(blackFile(slot)) == before[slot] + spread.windows.at(slot);
      std::ostringstream figures;
      figures << answer << ' ' << replaced << ' ' << torn << ' ' << entries << ' ' << score << ' ' << again << ' '
              << learned << ' ' << (readFile(blackFile(12)) == before[12]);
      writeFile(outcome, figures.str());
      return 0;
    });
    ASSERT_EQ(status, 0) << c.freePages << " free pages: " << (status == 100 ? "no file system of its own" : "");
    std::istringstream figures(readFile(outcome));
    std::int32_t answer = 0, score = 0, again = 0;
    int replaced = 0, torn = 0, learned = 0, twelfthKept = 0;
    std::size_t entries = 0;
    figures >> answer >> replaced >> torn >> entries >> score >> again >> learned >> twelfthKept;
    SCOPED_TRACE(std::to_string(c.freePages) + " free pages: answer " + std::to_string(answer) + ", " +
                 std::to_string(replaced) + " of 11 replaced");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(torn, 0) << "a file neither old nor new";
    EXPECT_EQ(entries, 25u) << "24 store files and the filler: nothing left beside them";
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(again, c.again);
    EXPECT_EQ(learned, 11);
    EXPECT_EQ(twelfthKept, 1);
  }
}

// Unlearning from both kinds is one change: when the disk has room for some
// of the malicious stores' files, or for all of them but none of the clean
// ones', neither kind changes, on disk or in memory.
TEST_F(FullDisk, AnUnlearnCallFromBothKindsChangesBothOrNeither) {
  std::map<int, std::string> before, after;
  for (int slot = 1; slot <= 12; ++slot) {
    after[slot] = storedBefore(slot);
    before[slot] = after[slot] + (slot <= 11 ? spread.windows.at(slot) : "");
  }
  for (std::uint64_t freePages : {6, 11}) {
    const int fault = onSmallDisk([&] {
      writeStores(before, before);
      initialize();
      if (!leaveFreePages(freePages)) return 101;
      const auto stored = defContent();
      if (engine(path, Unlearn, 1) != -1) return 1;
      if (defContent() != stored) return 2;
      // Still in memory, both kinds: nothing new to learn.
      if (engine(path, LearnWhite, 0) != -1 || engine(path, LearnBlack, 0) != -1) return 3;
      giveRoom();
      if (engine(path, Unlearn, 1) != 0) return 4;
      for (int slot = 1; slot <= 12; ++slot) {
        if (readFile(blackFile(slot)) != after[slot] || readFile(whiteFile(slot)) != after[slot]) return 5;
      }
      return 0;
    });
    EXPECT_EQ(fault, 0) << freePages << " free pages";
  }
}

}  // namespace
}  // namespace korvale::test
