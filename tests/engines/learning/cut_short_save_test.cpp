// Learn calls killed at each step of their save, as a kill or a power loss at
// that moment ends them, then the next start: the program's, which sweeps
// "Def" before it loads the library, or a host's that loads the library alone.
#include <csignal>

#include "platform/folder_listing.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/kill_at_step.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1;

using CutShortSave = OrvundTest;

// After the next start the stores hold all of what the call learned or none of
// it, in their files and in the loaded library; once swept, "Def" holds its
// 24 store files and nothing else.
TEST_F(CutShortSave, AKilledLearnCallLeavesItsStoresAllOldOrAllNew) {
  // Eleven FeatureWindows, of slots 1 to 11, into stores of one window each.
  const SpreadSample spread = spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 160);
  const std::string path = spread.sample.writeTo(samples, "f");
  std::map<int, std::string> before, learned;
  for (int slot = 1; slot <= 12; ++slot) {
    before[slot] = filler(13, 170 + slot) + Probe[slot - 1].substr(0, 1);
    learned[slot] = before[slot] + (slot <= 11 ? spread.windows.at(slot) : "");
  }
  auto newFiles = [&] {
    int count = 0;
    for (int slot = 1; slot <= 11; ++slot) count += readFile(blackFile(slot)) == learned[slot];
    return count;
  };
  auto storesAre = [&](const std::map<int, std::string>& black) {
    for (int slot = 1; slot <= 12; ++slot) {
      if (readFile(blackFile(slot)) != black.at(slot) || readFile(whiteFile(slot)) != before.at(slot)) return false;
    }
    return true;
  };
  for (bool programStart : {true, false}) {
    SCOPED_TRACE(programStart ? "the program's start" : "the library loaded alone");
    int kills = 0, mixedOnDisk = 0, mixedAfter = 0, whole = 0;
    for (int step = 1; whole == 0 && step < 400; ++step) {
      writeStores(before, before);
      const std::optional<int> status = runKilledAtStep(
          step, [&] { return initialize(), 0; }, [&] { return engine(path, LearnBlack, 0) == 11 ? 0 : 1; });
      ASSERT_TRUE(status == 0 || status == 1000 + SIGKILL) << "step " << step << ": " << status.value_or(-1);
      whole = status == 0;
      kills += !whole;
      const int onDisk = newFiles();
      mixedOnDisk += onDisk > 0 && onDisk < 11;
      if (programStart) platform::removeReplaceLeftovers(defFolder());
      reload();
      const bool allNew = storesAre(learned), allOld = storesAre(before);
      EXPECT_TRUE(allNew || allOld) << "step " << step << ": " << newFiles() << " of 11 files new";
      EXPECT_TRUE(!whole || allNew) << "a whole call learns";
      mixedAfter += !allNew && !allOld;
      // The library reads its stores only once they are whole: with the
      // deep rule the sample scores 91 when learned, 0 when not.
      EXPECT_EQ(engine(path, Score, 1), allNew ? 91 : 0) << "step " << step;
      if (!programStart) platform::removeReplaceLeftovers(defFolder());
      EXPECT_EQ(defContent().size(), 24u) << "step " << step << ": nothing left beside the stores";
    }
    EXPECT_EQ(whole, 1) << "the call ends within 400 steps";
    EXPECT_GT(mixedOnDisk, 0) << "some kill fell between two placings";
    EXPECT_EQ(mixedAfter, 0) << mixedAfter << " of " << kills << " kills left a mix";
  }
}

}  // namespace
}  // namespace korvale::test
