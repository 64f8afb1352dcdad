/*
 * Builds what the learning-library tests stand on: probe-free filler bytes, sample files with
 * probes set at chosen offsets, spread samples whose windows are known in advance, and a fixture
 * that loads the library anew for each case over an emptied "Def". The store helpers work as a
 * pair: markStoreFiles overwrites all 24 files, a call runs, then rewrittenStoreFiles lists every
 * "Def" entry whose content is no longer the marker.
 */
#include "tests/engines/learning/orvund_library.h"

#include <filesystem>
#include <random>

#include "platform/run_directory.h"

namespace korvale::test {

namespace {

constexpr char Marker[] = "marker: not written by the library";

// Only each probe's first byte is compared, so for the two-byte probe of slot 4 only its leading
// byte is kept out of filler.
bool isProbeByte(unsigned char byte) {
  for (const std::string& probe : Probe) {
    if (static_cast<unsigned char>(probe[0]) == byte) return true;
  }
  return false;
}

}  // namespace

std::string filler(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    unsigned char byte;
    // Draws again until the low 8 bits are no probe's first byte.
    do byte = static_cast<unsigned char>(generator() & 0xFF);
    while (isProbeByte(byte));
    c = static_cast<char>(byte);
  }
  return bytes;
}

Sample::Sample(std::size_t length, std::uint32_t seed) : bytes_(filler(length, seed)) {
  // The substr keeps a sample shorter than two bytes from growing: length 1 gets only "M", length
  // 0 gets nothing.
  put(0, std::string("MZ").substr(0, length));
}

Sample& Sample::put(std::size_t offset, std::string_view bytes) {
  bytes_.replace(offset, bytes.size(), bytes);
  return *this;
}

std::string Sample::writeTo(const ScratchFolder& folder, const std::string& name) const {
  std::string path = folder / name;
  writeFile(path, bytes_);
  return path;
}

SpreadSample spreadSample(const std::vector<int>& slots, std::uint32_t seed) {
  SpreadSample spread{Sample(SpreadLength, seed), {}};
  for (int slot : slots) {
    // Example: slot 1 has multiplier 1, so region = 2061; the decoy goes at 1761 and the probe at
    // 2066, whose window is bytes 2053 to 2066.
    const std::size_t region = 13 + 2048 * Multiplier[slot - 1];
    // The decoy of slot 4 lies in the first 13 bytes, which no block covers.
    spread.sample.probe(slot, region >= 1024 + 13 ? region - 300 : 4);
    spread.sample.probe(slot, region + 5);
    spread.windows[slot] = spread.sample.windowAt(region + 5);
  }
  return spread;
}

OrvundTest::OrvundTest() {
  // Emptied before loading, so the library's load routine sees no stores from an earlier case.
  removeTree(defFolder());
  load();
}

OrvundTest::~OrvundTest() {
  unload();
  removeTree(defFolder());
}

void OrvundTest::load() {
  library_.emplace("Orvund.dll");
  count_ = library_->bind<CountExport>("取特征数量");
  init_ = library_->bind<InitExport>("学习初始化");
  engine_ = library_->bind<EngineExport>("学习引擎");
}

void OrvundTest::unload() {
  library_.reset();
  count_ = nullptr;
  init_ = nullptr;
  engine_ = nullptr;
}

void OrvundTest::reload() {
  unload();
  load();
}

std::int32_t OrvundTest::engine(const char* path, std::int32_t mode, std::int32_t flag) {
  return engine_(path, mode, flag);
}

std::int32_t OrvundTest::featureCount() { return count_(); }

void OrvundTest::initialize() { init_(); }

std::string OrvundTest::defFolder() { return platform::programFolder() + "/Def"; }

std::string OrvundTest::blackFile(int slot) { return defFolder() + "/Orvund" + std::to_string(slot) + ".def"; }

std::string OrvundTest::whiteFile(int slot) { return defFolder() + "/WhiteLrn" + std::to_string(slot) + ".def"; }

std::map<std::string, std::string> OrvundTest::defContent() {
  std::map<std::string, std::string> content;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(defFolder(), error)) {
    const std::string name = entry.path().filename().string();
    content[name] = entry.is_directory() ? "<folder>" : readFile(entry.path().string());
  }
  return content;
}

void OrvundTest::writeStores(const std::map<int, std::string>& black, const std::map<int, std::string>& white) {
  std::filesystem::create_directory(defFolder());
  for (int slot = 1; slot <= 12; ++slot) {
    // Every one of the 24 files exists afterwards, even for slots left unnamed.
    writeFile(blackFile(slot), black.contains(slot) ? black.at(slot) : "");
    writeFile(whiteFile(slot), white.contains(slot) ? white.at(slot) : "");
  }
}

void OrvundTest::markStoreFiles() {
  for (int slot = 1; slot <= 12; ++slot) {
    writeFile(blackFile(slot), Marker);
    writeFile(whiteFile(slot), Marker);
  }
}

std::vector<std::string> OrvundTest::rewrittenStoreFiles() {
  std::vector<std::string> rewritten;
  for (const auto& [name, content] : defContent()) {
    // Any entry counts, so a new file or folder in "Def" is listed alongside rewritten store
    // files.
    if (content != Marker) rewritten.push_back(name);
  }
  return rewritten;
}

}  // namespace korvale::test
