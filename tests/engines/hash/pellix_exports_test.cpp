// The file-hash library as the program sees it: loaded by name from the run
// directory, its exports bound by their names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "common/texts.h"
#include "platform/run_directory.h"
#include "tests/engines/hash/reference_md5.h"
#include "tests/support/engine_library.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

namespace korvale {
namespace {

using HashExport = const char*(const char*);

class PellixExports : public ::testing::Test {
 protected:
  test::EngineLibrary library{"Pellix.dll"};
  HashExport* opened = library.bind<HashExport>("打开型_取文件MD5");
  HashExport* readIn = library.bind<HashExport>("读入型_取文件MD5");
  HashExport* automatic = library.bind<HashExport>("自动型_取文件MD5");
  test::ScratchFolder folder;

  std::string all(const char* path) {
    std::string a = opened(path), b = readIn(path), c = automatic(path);
    EXPECT_EQ(a, b) << path;
    EXPECT_EQ(a, c) << path;
    return a;
  }
};

TEST_F(PellixExports, AllThreeAgreeWithOpenSslAcrossBlockAndReadBoundaries) {
  const std::size_t sizes[] = {0,       1,       55,      56,          63,          64,         65,
                               1048575, 1048576, 1048577, 3 * 1048576 + 17,
                               // around the 8 MiB pieces in which a large file is read and hashed at once
                               8 * 1048576 - 1, 8 * 1048576, 8 * 1048576 + 1, 8 * 1048576 + 1048576 + 1, 20 * 1048576 + 5};
  for (std::size_t size : sizes) {
    std::string data = test::randomBytes(size, static_cast<std::uint32_t>(size));
    std::string name = "f";
    name += std::to_string(size);  // GCC 12 warns falsely (-Wrestrict) about "f" + std::string
    std::string path = folder / name;
    test::writeFile(path, data);
    EXPECT_EQ(all(path.c_str()), test::referenceMd5(data)) << size;
  }
}

TEST_F(PellixExports, NothingReadableHashesAsEmptyData) {
  std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string socketPath = folder / "sock";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  std::string empty = folder / "empty";
  test::writeFile(empty, "");
  std::string unreadable = folder / "unreadable";
  test::writeFile(unreadable, "secret");
  test::handToOrdinaryUser(unreadable);
  chmod(unreadable.c_str(), 0);

  const std::string cases[] = {"", folder / "missing", folder.path(), empty, fifo, socketPath, "/dev/zero"};
  for (const std::string& path : cases) EXPECT_EQ(all(path.c_str()), EmptyDataMd5) << path;
  EXPECT_EQ(all(nullptr), EmptyDataMd5);
  // The mode keeps its user out (root would read it all the same).
  EXPECT_EQ(test::asOrdinaryUser([&] { return all(unreadable.c_str()) == EmptyDataMd5 ? 0 : 1; }), 0);
  close(sock);
}

TEST_F(PellixExports, RelativePathsResolveAgainstTheProgramFolder) {
  std::string name = folder.path().substr(folder.path().rfind('/') + 1) + "/relative";
  test::writeFile(folder / "relative", "abc");
  EXPECT_EQ(std::string(opened(name.c_str())), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(PellixExports, EachExportKeepsItsOwnResultUntilItsNextCall) {
  std::string a = folder / "a", b = folder / "b";
  test::writeFile(a, "a");
  test::writeFile(b, "b");

  // The first result holds until the next call of its export releases it.
  const char* first = opened(a.c_str());
  EXPECT_STREQ(first, "0cc175b9c0f1b6a831c399e269772661");
  const char* otherExport = readIn(b.c_str());
  EXPECT_STREQ(first, "0cc175b9c0f1b6a831c399e269772661");
  const char* second = opened(b.c_str());
  // The second call's text is valid, and another export's result was left alone.
  EXPECT_STREQ(second, "92eb5ffee6ae2fec3ad71c777531578f");
  EXPECT_STREQ(otherExport, "92eb5ffee6ae2fec3ad71c777531578f");

  // A missing file gives the library's constant text; the next call must not release it.
  const char* constant = readIn((folder / "missing").c_str());
  EXPECT_STREQ(constant, EmptyDataMd5);
  EXPECT_STREQ(readIn(a.c_str()), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_STREQ(constant, EmptyDataMd5);
}

TEST(PellixLoad, LoadingMakesTheProgramFolderCurrent) {
  ASSERT_EQ(chdir("/"), 0);
  test::EngineLibrary library("Pellix.dll");
  char current[4096];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  EXPECT_EQ(std::string(current), platform::programFolder());
}

// Its unload clean-up runs with empty result slots, releasing nothing: the
// library really leaves the process each time, and loads and answers again.
TEST(PellixLoad, UnloadingANeverCalledLibraryIsHarmless) {
  const std::string path = platform::programFolder() + "/Pellix.dll";
  for (int i = 0; i < 3; ++i) {
    { test::EngineLibrary library("Pellix.dll"); }
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  }
  test::EngineLibrary library("Pellix.dll");
  std::string empty = platform::programFolder() + "/empty";
  test::writeFile(empty, "");
  EXPECT_STREQ(library.bind<HashExport>("打开型_取文件MD5")(empty.c_str()), EmptyDataMd5);
}

}  // namespace
}  // namespace korvale
