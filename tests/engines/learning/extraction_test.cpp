// Which FeatureWindows a file gives: the "MZ" test, the 1024-byte blocks from
// offset 13, the region of each slot and the window before each probe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/engines/learning/orvund_library.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1, LearnWhite = 2, Unlearn = 3;

// The BlackStore file contents after learning one file into empty stores.
using StoreFiles = std::map<int, std::string>;

class Extraction : public OrvundTest {
 protected:
  // Learns the file as malicious into empty stores and returns the twelve
  // BlackStore files by slot (only the non-empty ones), or nothing when the
  // call gave no window.
  std::optional<StoreFiles> learnedWindows(const Sample& sample) {
    unload();
    removeTree(defFolder());
    load();
    const std::int32_t result = engine(sample.writeTo(samples, "sample"), LearnBlack, 0);
    StoreFiles files;
    for (int slot = 1; slot <= 12; ++slot) {
      std::string content = readFile(blackFile(slot));
      if (!content.empty()) files[slot] = content;
    }
    if (result == -1) {
      EXPECT_TRUE(files.empty());
      return std::nullopt;
    }
    EXPECT_EQ(result, static_cast<std::int32_t>(files.size()));
    return files;
  }
};

TEST_F(Extraction, EachSlotTakesTheFirstProbeOfItsRegionAndNoneBefore) {
  std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SpreadSample spread = spreadSample(all, 1);
  std::optional<StoreFiles> files = learnedWindows(spread.sample);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, StoreFiles(spread.windows.begin(), spread.windows.end()));
  // Slot 4's window reaches back over offset 13 into the file's first bytes.
  EXPECT_EQ((*files)[4], spread.sample.bytes().substr(5, 14));

  // A second probe later in a region changes nothing; the first one counts.
  Sample later = spread.sample;
  for (int slot : all) later.probe(slot, 13 + 2048 * Multiplier[slot - 1] + 700);
  EXPECT_EQ(learnedWindows(later), files);
}

TEST_F(Extraction, FilesThatGiveNoWindowAnswerNothingAndWriteNothing) {
  // Every probe, over and over: whatever a block may hold, it holds probes.
  std::string probes;
  while (probes.size() < 5000) probes += "CSM\x8B\xEC" "ZBPDHEFG";
  const std::string pipe = samples / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"shorter than 1037 bytes", Sample(1036, 2).put(2, probes.substr(0, 1034)).writeTo(samples, "short")},
      {"no MZ", Sample(4096, 3).put(0, "ZM").put(2, probes.substr(0, 4094)).writeTo(samples, "zm")},
      {"lower-case mz", Sample(4096, 3).put(0, "mz").put(2, probes.substr(0, 4094)).writeTo(samples, "mz")},
      {"only M", Sample(1, 4).writeTo(samples, "m")},
      {"empty", Sample(0, 4).writeTo(samples, "empty")},
      {"MZ and 1035 bytes without a probe", Sample(1037, 5).writeTo(samples, "plain")},
      {"missing", samples / "missing"},
      {"folder", samples.path()},
      {"FIFO without a writer", pipe},
      {"device", "/dev/zero"},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine(c.path, Score, 0), 0) << c.what;
    EXPECT_EQ(engine(c.path, Score, 1), 0) << c.what;
    for (int mode : {LearnBlack, LearnWhite, Unlearn, 4, -1}) EXPECT_EQ(engine(c.path, mode, 1), -1) << c.what;
  }
  EXPECT_EQ(engine(nullptr, Score, 0), 0);
  EXPECT_EQ(engine(nullptr, LearnBlack, 0), -1);
  EXPECT_EQ(defContent(), (std::map<std::string, std::string>{}));
  EXPECT_EQ(featureCount(), 0);
}

TEST_F(Extraction, OneBlockOf1037BytesGivesSlotFourOnlyWhenBothBytesAreInIt) {
  std::string others = "CSMZBPDHEFG";
  const struct {
    std::size_t at;  // offset of 0x8B
    bool found;
  } cases[] = {
      {13, true},  // the window is the file's first 14 bytes, "MZ" first
      {500, true},
      {1035, true},
      {12, false},
      {1036, false},
  };
  for (const auto& c : cases) {
    Sample sample(1037, 6);
    for (std::size_t i = 0; i < others.size(); ++i) sample.put(100 + 50 * i, others.substr(i, 1));
    sample.put(c.at, c.at == 1036 ? "\x8B" : "\x8B\xEC");
    std::optional<StoreFiles> files = learnedWindows(sample);
    if (!c.found) {
      EXPECT_FALSE(files.has_value()) << c.at;
      continue;
    }
    ASSERT_TRUE(files.has_value()) << c.at;
    EXPECT_EQ(*files, (StoreFiles{{4, sample.windowAt(c.at)}})) << c.at;
  }
}

TEST_F(Extraction, SlotFourIsNotSeenAcrossTwoBlocks) {
  const struct {
    std::size_t at;
    bool found;
  } cases[] = {{1035, true}, {1036, false}, {1037, true}, {2059, true}, {2060, false}, {2061, true}};
  for (const auto& c : cases) {
    std::optional<StoreFiles> files = learnedWindows(Sample(4096, 7).probe(4, c.at));
    EXPECT_EQ(files.has_value(), c.found) << c.at;
  }
}

// The file is read in pieces: the first 64 KiB, which end inside the block at
// 64,525, then about 1 MiB at a time, the next beginning with the blocks at
// 1,114,125 and 2,163,725. A probe may lie in a block that two reads filled,
// and a window may reach back over such a border into the piece before.
TEST_F(Extraction, WindowsOverTheBordersOfTheReadPiecesAreWhole) {
  constexpr std::size_t firstEnd = 65536, second = 1114125, third = 2163725;
  Sample sample(3 * 1024 * 1024, 12);                     // SegmentLength 262,144
  sample.put(firstEnd - 1, "\x8B").put(firstEnd, "\xEC");  // slot 4, in the block at 64,525
  sample.probe(5, second + 3);                            // slot 5: region from 1,048,589
  sample.probe(9, third + 5);                             // slot 9: region from 2,097,165
  std::optional<StoreFiles> files = learnedWindows(sample);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, (StoreFiles{{4, sample.windowAt(firstEnd - 1)},
                                {5, sample.windowAt(second + 3)},
                                {9, sample.windowAt(third + 5)}}));
}

TEST_F(Extraction, SlotTwelveNeedsItsLastTwelfthWithinTheReadBytes) {
  // The same window closes every file, so one learned window tells each score.
  const std::string tail = filler(13, 8) + "G";
  const std::string body = filler(200000, 9);
  auto sampleOf = [&](std::size_t length) {
    std::string bytes = body.substr(0, length);
    bytes.replace(0, 2, "MZ");
    bytes.replace(length - 14, 14, tail);
    const std::string path = samples / std::to_string(length);
    writeFile(path, bytes);
    return path;
  };
  ASSERT_EQ(engine(sampleOf(12323), LearnBlack, 0), 1);
  ASSERT_EQ(readFile(blackFile(12)), tail);
  const auto deepScore = [&](std::size_t length) {
    const std::string path = sampleOf(length);
    const std::int32_t score = engine(path, Score, 1);
    std::filesystem::remove(path);
    return score;
  };
  // SegmentLength 1026 lets 12,323 bytes reach slot 12; 1027 keeps 12,324 out.
  EXPECT_EQ(deepScore(12323), 8);
  EXPECT_EQ(deepScore(12324), 0);
  EXPECT_EQ(deepScore(12432), 0);
  for (std::size_t length = 12433; length < 12433 + 3 * 1024 + 24; ++length) {
    ASSERT_EQ(deepScore(length), 8) << length;
  }
  for (std::size_t length : {20000, 65536, 131071, 199999}) EXPECT_EQ(deepScore(length), 8) << length;
}

TEST_F(Extraction, FilesOfTwoGibibytesAndMoreAreReadLikeAnyOther) {
  // A sparse file of 2.11 GiB: SegmentLength 180 MiB, so each region begins
  // on a block border, slot 12's probe lies beyond 2^31.
  const std::int64_t segment = 180ll << 20;
  const std::int64_t length = 12 * segment;
  const std::string path = samples / "large";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, length), 0);
  StoreFiles expected;
  auto putAt = [&](std::int64_t offset, const std::string& bytes) {
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  };
  putAt(0, "MZ");
  for (int slot = 1; slot <= 12; ++slot) {
    const std::int64_t region = 13 + static_cast<std::int64_t>(Multiplier[slot - 1]) * segment;
    std::int64_t at = slot == 12 ? (1ll << 31) + 1000 : region + 5;
    if (region > 1037) putAt(region - 100, Probe[slot - 1]);  // decoy before the region
    const std::string window = filler(13, 100 + slot) + Probe[slot - 1][0];
    putAt(at - 13, window);
    if (slot == 4) putAt(at + 1, "\xEC");
    expected[slot] = window;
  }
  close(fd);
  EXPECT_EQ(engine(path, LearnBlack, 0), 12);
  for (const auto& [slot, window] : expected) EXPECT_EQ(readFile(blackFile(slot)), window) << slot;
  EXPECT_EQ(engine(path, Score, 0), 100);
}

}  // namespace
}  // namespace korvale::test
