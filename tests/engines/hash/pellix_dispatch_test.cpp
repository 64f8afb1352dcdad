// The hash exports read a large file on the program's GUI thread: between two
// pieces of reading they dispatch the window's messages through the function
// the program exports, a handler run there may hash another file before the
// first call returns, and once the program's export "hostAsksCallToEnd" asks
// the running call to end (the program ends, or a scan is stopped), the read
// stops at once. A file of one piece costs no dispatch.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/texts.h"
#include "tests/engines/hash/reference_md5.h"
#include "tests/support/engine_library.h"
#include "tests/support/host_exports.h"
#include "tests/support/files.h"

namespace korvale {
namespace {

using test::host::dispatches;
using test::host::asksCallToEnd;
using test::host::onDispatch;

using HashExport = const char*(const char*);
constexpr std::size_t MiB = 1048576;

constexpr std::uint64_t HolesHead = 65536;

// A file of `size` bytes: random ones for the first 64 KiB (or all of a
// smaller file), then a hole, which costs no disk however large the file is.
std::string holedFile(const test::ScratchFolder& folder, const std::string& name, std::uint64_t size) {
  std::string path = folder / name;
  test::writeFile(path, test::randomBytes(static_cast<std::size_t>(std::min(size, HolesHead)), 7));
  std::filesystem::resize_file(path, size);
  return path;
}

// The digest of a file that holedFile made, from what it was made of: worked
// out once for each size, since the cases come back to the same sizes.
const std::string& holedMd5(std::uint64_t size) {
  static std::map<std::uint64_t, std::string> known;
  auto found = known.find(size);
  if (found == known.end()) {
    const std::uint64_t head = std::min(size, HolesHead);
    found = known.emplace(size, test::referenceMd5(test::randomBytes(static_cast<std::size_t>(head), 7), size - head)).first;
  }
  return found->second;
}

struct ExportCase {
  const char* name;
  std::uint64_t piece;  // the pieces in which it reads a file of `large` bytes
  std::uint64_t large;
};

// 读入型 reads in pieces of 8 MiB, 自动型 streams a file from 128 MiB on.
const ExportCase Exports[] = {
    {"打开型_取文件MD5", MiB, 8 * MiB},
    {"读入型_取文件MD5", 8 * MiB, 32 * MiB},
    {"自动型_取文件MD5", MiB, 128 * MiB},
};

class PellixDispatch : public ::testing::Test {
 protected:
  PellixDispatch() { test::host::reset(); }
  ~PellixDispatch() override { onDispatch = nullptr; }

  HashExport* bind(const char* name) { return library.bind<HashExport>(name); }

  test::EngineLibrary library{"Pellix.dll"};
  test::ScratchFolder folder;
};

TEST_F(PellixDispatch, MessagesAreDispatchedBetweenPiecesAndNeverForAFileOfOnePiece) {
  for (const ExportCase& c : Exports) {
    HashExport* hash = bind(c.name);
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{4096}, c.piece - 1, c.piece}) {
      std::string path = holedFile(folder, "one piece", size);
      dispatches = 0;
      EXPECT_EQ(hash(path.c_str()), holedMd5(size)) << c.name << ", " << size << " bytes";
      EXPECT_EQ(dispatches, 0) << c.name << ", " << size << " bytes";
    }
    std::string path = holedFile(folder, "large", c.large);
    dispatches = 0;
    EXPECT_EQ(hash(path.c_str()), holedMd5(c.large)) << c.name;
    EXPECT_EQ(dispatches, static_cast<int>(c.large / c.piece) - 1) << c.name;
  }
}

// Each call keeps its own state, and the outer call's result text is made
// after the nested call has returned.
TEST_F(PellixDispatch, AFileHashedInsideADispatchGetsItsOwnDigestAndTheOuterFileItsOwn) {
  const std::string small = holedFile(folder, "small", 1000);
  for (const ExportCase& c : Exports) {
    HashExport* hash = bind(c.name);
    const std::string large = holedFile(folder, "large", c.large);
    std::string inner;
    bool nested = false;
    onDispatch = [&] {
      if (nested) return;
      nested = true;
      inner = hash(small.c_str());
    };
    std::string outer = hash(large.c_str());
    EXPECT_EQ(inner, holedMd5(1000)) << c.name;
    EXPECT_EQ(outer, holedMd5(c.large)) << c.name;
  }
}

// 64 GiB of hole would take minutes to hash; 读入型 holds the whole file in
// memory, so it gets one that fits.
TEST_F(PellixDispatch, TheHostsAskToEndStopsARunningReadWithTheDigestOfNoData) {
  for (const ExportCase& c : Exports) {
    HashExport* hash = bind(c.name);
    const std::uint64_t size = c.piece == MiB ? std::uint64_t{64} << 30 : 512 * MiB;
    const std::string path = holedFile(folder, "endless", size);
    dispatches = 0;
    int dispatchesAtEnd = -1;
    onDispatch = [&] {
      if (dispatches == 3) {
        asksCallToEnd = 1;
        dispatchesAtEnd = dispatches;
      }
    };
    EXPECT_STREQ(hash(path.c_str()), EmptyDataMd5) << c.name;
    EXPECT_EQ(dispatchesAtEnd, 3) << c.name;
    EXPECT_EQ(dispatches, 3) << c.name << ": read on after the end";
    // A small file is still hashed: only a running read is stopped.
    const std::string small = holedFile(folder, "small", 1000);
    EXPECT_EQ(hash(small.c_str()), holedMd5(1000)) << c.name;
    asksCallToEnd = 0;
    onDispatch = nullptr;
  }
}

}  // namespace
}  // namespace korvale
