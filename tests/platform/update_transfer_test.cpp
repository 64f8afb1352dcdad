// Fetching over FTP from a real server (pyftpdlib, active mode) on 127.0.0.1.
#include "platform/update_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "platform/file_io.h"
#include "tests/support/files.h"
#include "tests/support/ftp_server.h"

namespace korvale::platform {

void PrintTo(Fetch fetch, std::ostream* out) {
  *out << (fetch == Fetch::Done ? "Done" : fetch == Fetch::Failed ? "Failed" : "TooLong");
}

namespace {

// A file is fetched up to its bound. One beyond it stops the transfer, keeps
// no more than the bound, and leaves the connection closed: the next fetch
// fails until a new login.
TEST(FtpFetch, AFileBeyondItsBoundStopsTheFetch) {
  constexpr std::uint64_t Bound = 65536;
  test::ScratchFolder scratch;
  std::string root = scratch / "root", local = scratch / "fetched";
  std::filesystem::create_directories(root);
  const struct {
    const char* name;
    std::string content;
    Fetch result;
  } cases[] = {
      {"at", test::randomBytes(Bound, 1), Fetch::Done},
      {"beyond", test::randomBytes(Bound + 1, 2), Fetch::TooLong},
      {"far-beyond", std::string(8 << 20, 'x'), Fetch::TooLong},
  };
  for (const auto& c : cases) test::writeFile(root + "/" + c.name, c.content);
  test::FtpServer server(root, "u", "p");
  for (const auto& c : cases) {
    ASSERT_TRUE(connectFtpServer("127.0.0.1", server.port(), "u", "p")) << c.name;
    EXPECT_EQ(fetchFtpFile(c.name, local, Bound), c.result) << c.name;
    std::string fetched = test::readFile(local);
    if (c.result == Fetch::Done) {
      EXPECT_EQ(fetched, c.content) << c.name;
      EXPECT_EQ(fetchFtpFile(c.name, local, Bound), Fetch::Done) << c.name;
    } else {
      EXPECT_LE(fetched.size(), Bound) << c.name;
      EXPECT_EQ(fetched, c.content.substr(0, fetched.size())) << c.name;
      EXPECT_EQ(fetchFtpFile("at", local, Bound), Fetch::Failed) << c.name;
    }
  }
  ASSERT_TRUE(connectFtpServer("127.0.0.1", server.port(), "u", "p"));
  EXPECT_EQ(fetchFtpFile("missing", local, Bound), Fetch::Failed);
}

}  // namespace
}  // namespace korvale::platform
