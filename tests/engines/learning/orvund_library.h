#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_library.h"
#include "tests/support/files.h"

namespace korvale::test {

// The probe and region multiplier of slots 1 to 12 (index 0 is slot 1).
inline const std::array<std::string, 12> Probe = {"C", "S", "M", "\x8B\xEC", "Z", "B", "P", "D", "H", "E", "F", "G"};
inline constexpr std::array<std::size_t, 12> Multiplier = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11};

// A synthetic file that begins with "MZ": pseudo-random bytes among which no
// probe byte occurs, so the only probes are those a test puts in.
class Sample {
 public:
  Sample(std::size_t length, std::uint32_t seed);
  // Copies `bytes` into the file at `offset`.
  Sample& put(std::size_t offset, std::string_view bytes);
  Sample& probe(int slot, std::size_t offset) { return put(offset, Probe[slot - 1]); }
  // The 14 bytes that end at `offset`: what a probe there gives.
  std::string windowAt(std::size_t offset) const { return bytes_.substr(offset - 13, 14); }
  const std::string& bytes() const { return bytes_; }
  // Writes the file into the folder and returns its path.
  std::string writeTo(const ScratchFolder& folder, const std::string& name) const;

 private:
  std::string bytes_;
};

// Probe-free pseudo-random bytes.
std::string filler(std::size_t count, std::uint32_t seed);

// A 24,576-byte file (SegmentLength 2048) whose chosen slots each have their
// probe 5 bytes into their region, so each window reaches back into the block
// before; every region's previous block holds a decoy probe of its slot,
// which must never be taken. Slot k's region begins 2048 × m_k bytes after
// offset 13.
struct SpreadSample {
  Sample sample;
  std::map<int, std::string> windows;  // slot → its FeatureWindow
};
SpreadSample spreadSample(const std::vector<int>& slots, std::uint32_t seed);
inline constexpr std::size_t SpreadLength = 24576;

// The library "Orvund.dll" loaded from the run directory, with a fresh "Def"
// for every test case: each case loads the library anew, so its load routine
// runs afresh.
class OrvundTest : public ::testing::Test {
 protected:
  OrvundTest();
  ~OrvundTest() override;

  void load();
  void unload();
  // Unloads, then loads again with "Def" as it now is on disk.
  void reload();

  std::int32_t engine(const char* path, std::int32_t mode, std::int32_t flag);
  std::int32_t engine(const std::string& path, std::int32_t mode, std::int32_t flag) {
    return engine(path.c_str(), mode, flag);
  }
  std::int32_t featureCount();
  void initialize();

  static std::string defFolder();
  static std::string blackFile(int slot);
  static std::string whiteFile(int slot);
  // Every entry of "Def" with its content ("<folder>" for a folder).
  static std::map<std::string, std::string> defContent();
  // Writes one store file per slot and kind; slots not named get 0-byte files.
  static void writeStores(const std::map<int, std::string>& black, const std::map<int, std::string>& white);
  // Overwrites all 24 store files on disk, behind the loaded library's back,
  // with a marker, so a test can see which files a call rewrote.
  static void markStoreFiles();
  // The store files that no longer hold the marker, by name.
  static std::vector<std::string> rewrittenStoreFiles();

  ScratchFolder samples;

 private:
  using CountExport = std::int32_t();
  using InitExport = void();
  using EngineExport = std::int32_t(const char*, std::int32_t, std::int32_t);
  std::optional<EngineLibrary> library_;
  CountExport* count_ = nullptr;
  InitExport* init_ = nullptr;
  EngineExport* engine_ = nullptr;
};

}  // namespace korvale::test
