// The 24 store files in "Def": when they are read and written, and their bytes.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/engines/learning/orvund_library.h"
#include "tests/support/ordinary_user.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1, Unlearn = 3;

using StoreFiles = OrvundTest;

TEST_F(StoreFiles, LoadingCreatesDefAndNoStoreFile) {
  EXPECT_TRUE(std::filesystem::is_directory(defFolder()));
  EXPECT_TRUE(defContent().empty());
  EXPECT_EQ(featureCount(), 0);
}

TEST_F(StoreFiles, ThreeWindowsIntoEmptyStoresGiveTwelveBlackFiles) {
  SpreadSample spread = spreadSample({2, 4, 9}, 70);
  ASSERT_EQ(engine(spread.sample.writeTo(samples, "f"), LearnBlack, 0), 3);
  std::map<std::string, std::string> expected;
  for (int slot = 1; slot <= 12; ++slot) {
    expected[std::filesystem::path(blackFile(slot)).filename()] = spread.windows.contains(slot) ? spread.windows[slot] : "";
  }
  EXPECT_EQ(defContent(), expected);
}

TEST_F(StoreFiles, UnlearnCutsAMatchAcrossTheBorderOfTwoStoredWindows) {
  // Two stored windows A and B; the file's slot-1 window is A's last 7 bytes
  // and B's first 7, which end in the probe "C".
  const std::string a = filler(14, 80);
  std::string b = filler(14, 81);
  b[6] = 'C';
  const std::string across = a.substr(7) + b.substr(0, 7);
  const std::string path = Sample(4096, 82).put(2061 - 13, across).writeTo(samples, "f");
  writeStores({{1, a + b + a + b}}, {});
  reload();
  ASSERT_EQ(engine(path, Score, 1), 8);
  EXPECT_EQ(engine(path, Unlearn, 0), 0);
  EXPECT_EQ(readFile(blackFile(1)), a.substr(0, 7) + b.substr(7) + a.substr(0, 7) + b.substr(7));
  EXPECT_EQ(engine(path, Score, 1), 0);
}

TEST_F(StoreFiles, StoreFilesOfAnyLengthAreSavedBackByteForByte) {
  const std::string odd = filler(20, 90) + "C", tiny = "\x01\x02\x03";
  writeStores({{1, odd}, {5, tiny}}, {{7, odd}});
  reload();
  SpreadSample spread = spreadSample({1}, 91);
  ASSERT_EQ(engine(spread.sample.writeTo(samples, "f"), LearnBlack, 0), 1);
  EXPECT_EQ(readFile(blackFile(1)), odd + spread.windows[1]);
  EXPECT_EQ(readFile(blackFile(5)), tiny);
  EXPECT_EQ(readFile(whiteFile(7)), odd);
  EXPECT_EQ(featureCount(), 0);  // 21 + 14 + 3 + 21 = 59 bytes
}

TEST_F(StoreFiles, FeatureCountIsTheBytesInMemoryOver168) {
  const struct {
    std::map<int, std::string> black, white;
    std::int32_t count;
  } cases[] = {
      {{{1, std::string(100, 'x')}}, {{12, std::string(67, 'y')}}, 0},
      {{{1, std::string(100, 'x')}}, {{12, std::string(68, 'y')}}, 1},
      {{{3, std::string(335, 'x')}}, {}, 1},
      {{}, {{3, std::string(168, 'y')}, {4, std::string(168, 'y')}}, 2},
  };
  for (const auto& c : cases) {
    writeStores(c.black, c.white);
    initialize();
    EXPECT_EQ(featureCount(), c.count);
    // Counted from memory: the files can go.
    std::filesystem::remove_all(defFolder());
    EXPECT_EQ(featureCount(), c.count);
  }
  std::map<int, std::string> everySlot;
  for (int slot = 1; slot <= 12; ++slot) everySlot[slot] = std::string(14, 'z');
  writeStores(everySlot, {});
  initialize();
  EXPECT_EQ(featureCount(), 1);
  writeStores(everySlot, everySlot);
  initialize();
  EXPECT_EQ(featureCount(), 2);
}

TEST_F(StoreFiles, MemoryIsTheMasterCopyUntilTheNextInitialization) {
  SpreadSample first = spreadSample({1, 2, 3}, 100);
  SpreadSample second = spreadSample({1, 2, 3}, 101);
  const std::string firstPath = first.sample.writeTo(samples, "first");
  const std::string secondPath = second.sample.writeTo(samples, "second");
  ASSERT_EQ(engine(firstPath, LearnBlack, 0), 3);

  // Changed on disk behind the library's back: the next save puts memory back.
  writeFile(blackFile(1), second.windows[1]);
  EXPECT_EQ(engine(secondPath, Score, 1), 0);
  ASSERT_EQ(engine(firstPath, LearnBlack, 0), -1);
  EXPECT_EQ(readFile(blackFile(1)), first.windows[1]);

  // After 学习初始化 the files on disk are in effect at once.
  writeFile(blackFile(1), second.windows[1]);
  std::filesystem::remove(blackFile(2));
  initialize();
  EXPECT_EQ(engine(firstPath, Score, 1), 8);   // only slot 3 is still known
  EXPECT_EQ(engine(secondPath, Score, 1), 8);  // slot 1 of the second file
  SpreadSample third = spreadSample({9}, 102);
  ASSERT_EQ(engine(third.sample.writeTo(samples, "third"), LearnBlack, 0), 1);
  EXPECT_EQ(readFile(blackFile(1)), second.windows[1]);
  EXPECT_TRUE(std::filesystem::exists(blackFile(2)));
  EXPECT_EQ(readFile(blackFile(2)), "");
}

TEST_F(StoreFiles, UnloadingWritesNothingAndTheNextLoadReadsTheFiles) {
  SpreadSample spread = spreadSample({1, 2}, 110);
  const std::string path = spread.sample.writeTo(samples, "f");
  ASSERT_EQ(engine(path, LearnBlack, 0), 2);
  const auto saved = defContent();
  markStoreFiles();
  writeFile(blackFile(1), saved.at("Orvund1.def"));
  unload();
  EXPECT_EQ(rewrittenStoreFiles(), std::vector<std::string>{"Orvund1.def"});
  load();
  EXPECT_EQ(engine(path, Score, 1), 8);
}

TEST_F(StoreFiles, AProgramMayEndWithTheLibraryStillLoaded) {
  // A host that ends with exit() while the library is loaded runs the
  // library's unload routine after the process's own clean-up.
  SpreadSample spread = spreadSample({1, 2, 3}, 115);
  const std::string path = spread.sample.writeTo(samples, "f");
  EXPECT_EXIT(
      {
        engine(path, LearnBlack, 0);
        std::exit(engine(path, Score, 1) == 25 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StoreFiles, AStoreFileThatCannotBeReadOrReplacedLeavesTheOthersWorking) {
  // Orvund3.def is a folder and Orvund2.def a FIFO: neither may block the
  // load, both load empty, and no save replaces either.
  unload();
  std::filesystem::create_directories(blackFile(3));
  ASSERT_EQ(mkfifo(blackFile(2).c_str(), 0600), 0);
  load();
  SpreadSample spread = spreadSample({1, 2, 3}, 120);
  const std::string path = spread.sample.writeTo(samples, "f");
  ASSERT_EQ(engine(path, LearnBlack, 0), 3);
  EXPECT_TRUE(std::filesystem::is_directory(blackFile(3)));
  EXPECT_TRUE(std::filesystem::is_fifo(blackFile(2)));
  EXPECT_EQ(readFile(blackFile(1)), spread.windows[1]);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(defFolder()), {}), 12);
  // The store in memory keeps what its file could not take.
  EXPECT_EQ(engine(path, Score, 0), 25);

  // Without any "Def" to save into, learning still answers what it learned.
  std::filesystem::remove_all(defFolder());
  SpreadSample more = spreadSample({5}, 121);
  EXPECT_EQ(engine(more.sample.writeTo(samples, "g"), LearnBlack, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(defFolder()));
}

// What was learned into Orvund1.def is there, but its user may not read the
// file (mode 000, or 0200: writable only): it loads empty, and no save may
// replace it with memory. Nor may a save replace it when it is read-only
// (0444), though it loads.
TEST_F(StoreFiles, AStoreFileThatCouldNotBeReadIsNeverReplacedByASave) {
  const std::string learned = filler(28, 125);
  SpreadSample spread = spreadSample({1, 2}, 126);
  const std::string path = spread.sample.writeTo(samples, "f");
  for (mode_t mode : {0000, 0200, 0444}) {
    writeStores({{1, learned}}, {});
    for (const std::string& handed : {defFolder(), samples.path(), path}) handToOrdinaryUser(handed);
    for (int slot = 1; slot <= 12; ++slot) {
      handToOrdinaryUser(blackFile(slot));
      handToOrdinaryUser(whiteFile(slot));
    }
    ASSERT_EQ(chmod(blackFile(1).c_str(), mode), 0);
    EXPECT_EQ(asOrdinaryUser([&] {
                initialize();
                return engine(path, LearnBlack, 0);
              }),
              2);
    ASSERT_EQ(chmod(blackFile(1).c_str(), 0600), 0);  // for a test not run by root to read it
    EXPECT_EQ(readFile(blackFile(1)), learned) << std::oct << mode;
    EXPECT_EQ(readFile(blackFile(2)), spread.windows[2]) << std::oct << mode;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(defFolder()), {}), 24);
  }
}

// A disk that fills up during a save (the file size limit stands in for it):
// the store file that does not fit keeps its old content whole, the files
// after it are still written, memory keeps what was learned, and the next save
// with room writes that file too.
TEST_F(StoreFiles, AStoreFileThatDoesNotFitKeepsItsOldContentWhole) {
  constexpr rlim_t SizeLimit = 16 << 10;
  const std::string old = filler(SizeLimit - 7, 140);
  writeStores({{1, old}}, {});
  initialize();
  SpreadSample first = spreadSample({1, 2}, 141), second = spreadSample({3}, 142);
  const std::string firstPath = first.sample.writeTo(samples, "first");
  const std::string secondPath = second.sample.writeTo(samples, "second");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = SizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
        int fault = 0;
        if (engine(firstPath, LearnBlack, 0) != 2) fault = 1;
        else if (readFile(blackFile(1)) != old) fault = 2;
        else if (readFile(blackFile(2)) != first.windows[2]) fault = 3;
        else if (defContent().size() != 24) fault = 4;
        else if (engine(firstPath, Score, 1) != 16) fault = 5;
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        if (fault == 0 && engine(secondPath, LearnBlack, 0) != 1) fault = 6;
        std::exit(fault);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(blackFile(1)), old + first.windows[1]);
  EXPECT_EQ(readFile(blackFile(3)), second.windows[3]);
  EXPECT_EQ(defContent().size(), 24u);
}

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A save leaves a store file alone only when it holds its store byte for byte:
// a large file changed behind the library's back anywhere is written again.
TEST_F(StoreFiles, ASaveLeavesAloneOnlyAFileThatHoldsItsStore) {
  const std::string large = filler(14 * 10000, 150);  // several blocks of any reader
  writeStores({{1, large}, {2, large}}, {});
  initialize();
  SpreadSample spread = spreadSample({3}, 151);
  const std::string path = spread.sample.writeTo(samples, "f");
  ASSERT_EQ(engine(path, LearnBlack, 0), 1);
  EXPECT_EQ(readFile(blackFile(3)), spread.windows[3]);

  // Known already: every file holds its store, and none is touched.
  std::map<int, ino_t> inodes;
  for (int slot = 1; slot <= 12; ++slot) inodes[slot] = inodeOf(blackFile(slot));
  ASSERT_EQ(engine(path, LearnBlack, 0), -1);
  for (int slot = 1; slot <= 12; ++slot) EXPECT_EQ(inodeOf(blackFile(slot)), inodes[slot]) << slot;

  auto flipped = [&](std::size_t at) {
    std::string bytes = large;
    bytes[at] ^= 1;
    return bytes;
  };
  for (const std::string& behind : {flipped(0), flipped(65535), flipped(65536), flipped(large.size() - 1),
                                    large.substr(0, large.size() - 1), large + "x", std::string()}) {
    writeFile(blackFile(1), behind);
    ASSERT_EQ(engine(path, LearnBlack, 0), -1);
    EXPECT_EQ(readFile(blackFile(1)), large) << "written behind: " << behind.size() << " bytes";
  }
  EXPECT_EQ(readFile(blackFile(2)), large);
  EXPECT_EQ(inodeOf(blackFile(2)), inodes[2]);
}

TEST_F(StoreFiles, SavingLeavesNoTemporaryFileBehind) {
  SpreadSample spread = spreadSample({1}, 130);
  const std::string path = spread.sample.writeTo(samples, "f");
  ASSERT_EQ(engine(path, LearnBlack, 0), 1);
  ASSERT_EQ(engine(path, 2, 0), 1);
  ASSERT_EQ(engine(path, Unlearn, 1), 0);
  EXPECT_EQ(defContent().size(), 24u);
}

}  // namespace
}  // namespace korvale::test
