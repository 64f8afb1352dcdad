// Reading a page from a real HTTP server and fetching over FTP from a real
// server (pyftpdlib, active mode), both on 127.0.0.1.
#include "platform/update_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/file_io.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"

namespace korvale::platform {

void PrintTo(Fetch fetch, std::ostream* out) {
  *out << (fetch == Fetch::Done ? "Done" : fetch == Fetch::Failed ? "Failed" : "TooLong");
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Time enough for any transfer here.
TransferTime ample() { return {Clock::now() + std::chrono::minutes(5)}; }

// A file is fetched up to its bound. One beyond it stops the transfer, keeps
// nothing, and leaves the connection closed: the next fetch fails until a new
// login.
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
    ASSERT_TRUE(connectFtpServer("127.0.0.1", server.port(), "u", "p", ample().deadline)) << c.name;
    EXPECT_EQ(fetchFtpFile(c.name, local, Bound, ample()), c.result) << c.name;
    if (c.result == Fetch::Done) {
      EXPECT_EQ(test::readFile(local), c.content) << c.name;
      EXPECT_EQ(fetchFtpFile(c.name, local, Bound, ample()), Fetch::Done) << c.name;
    } else {
      EXPECT_FALSE(pathExists(local)) << c.name;
      EXPECT_EQ(fetchFtpFile("at", local, Bound, ample()), Fetch::Failed) << c.name;
    }
  }
  ASSERT_TRUE(connectFtpServer("127.0.0.1", server.port(), "u", "p", ample().deadline));
  EXPECT_EQ(fetchFtpFile("missing", local, Bound, ample()), Fetch::Failed);
}

// A fetch that fails leaves no file where it wrote, also where a file was
// before it: a file cut short is of no use, and a full disk stays full.
TEST(FtpFetch, AFetchThatFailsLeavesNoFile) {
  constexpr std::uint64_t Full = 256 << 10;
  test::ScratchFolder scratch;
  std::string root = scratch / "root", local = scratch / "fetched";
  std::filesystem::create_directories(root);
  test::writeFile(root + "/large", test::randomBytes(2 * Full, 4));
  test::FtpServer server(root, "u", "p");
  const struct {
    const char* what;
    std::string remote;
    std::uint64_t longest;
    bool fullDisk;
    Fetch result;
  } cases[] = {
      {"a missing file", "missing", 4 * Full, false, Fetch::Failed},
      {"a file beyond its bound", "large", Full, false, Fetch::TooLong},
      {"a file that fills the disk", "large", 4 * Full, true, Fetch::Failed},
  };
  for (const auto& c : cases) {
    test::writeFile(local, "there before");
    ASSERT_TRUE(connectFtpServer("127.0.0.1", server.port(), "u", "p", ample().deadline)) << c.what;
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.fullDisk) {
        ASSERT_TRUE(limit.emplace(Full).set()) << c.what;
      }
      EXPECT_EQ(fetchFtpFile(c.remote, local, c.longest, ample()), c.result) << c.what;
    }
    EXPECT_FALSE(pathExists(local)) << c.what;
  }
}

// Each transfer has a second from its start: it fails then, long before the
// server would end it, and a fetch keeps nothing. A fetch with a pace goes on
// past that second while it keeps the pace, and is cut when it does not.
TEST(UpdateTransfer, ATransferEndsWhenItsTimeIsUp) {
  test::ScratchFolder scratch;
  std::string root = scratch / "root", local = scratch / "fetched";
  std::filesystem::create_directories(root);
  // 16 KiB a second: the large file would take a minute.
  constexpr int Pace = 16 << 10;
  test::writeFile(root + "/large", test::randomBytes(64 * Pace, 5));
  test::writeFile(root + "/small", test::randomBytes(4 * Pace, 6));
  test::FtpServer server(root, "u", "p", 0, Pace);
  // A page of a minute, a piece every 100 ms; and a server that never says a word.
  test::HttpServer slowPage, silent;
  slowPage.replyInPieces(
      [](std::size_t index) -> std::optional<std::string> {
        if (index == 0) return "HTTP/1.0 200 OK\r\n\r\nService:u:127.0.0.1:p:1";
        if (index < 600) return std::string(" ");
        return std::nullopt;
      },
      std::chrono::milliseconds(100));
  silent.neverAnswer();
  auto fetch = [&](const std::string& remote, TransferTime time) {
    if (!connectFtpServer("127.0.0.1", server.port(), "u", "p", ample().deadline)) return false;
    bool done = fetchFtpFile(remote, local, std::uint64_t{1} << 30, time) == Fetch::Done;
    EXPECT_EQ(pathExists(local), done) << remote;
    return done;
  };
  const struct {
    const char* what;
    std::function<bool(Clock::time_point deadline)> run;  // whether the transfer succeeded
    bool done;
  } cases[] = {
      {"a page", [&](Clock::time_point d) { return !readWebPage("http://" + slowPage.address() + "/", "a", d).empty(); },
       false},
      {"a login", [&](Clock::time_point d) { return connectFtpServer("127.0.0.1", silent.port(), "u", "p", d); },
       false},
      {"a fetch", [&](Clock::time_point d) { return fetch("large", {d}); }, false},
      {"a fetch slower than its pace", [&](Clock::time_point d) { return fetch("large", {d, 4 * Pace}); }, false},
      {"a fetch faster than its pace", [&](Clock::time_point d) { return fetch("small", {d, Pace / 4}); }, true},
  };
  for (const auto& c : cases) {
    auto start = Clock::now();
    EXPECT_EQ(c.run(start + seconds(1)), c.done) << c.what;
    // The server alone would go on for a minute.
    EXPECT_LT(Clock::now() - start, seconds(30)) << c.what;
  }
}

}  // namespace
}  // namespace korvale::platform
