// The program as a process of its own: its window closes while a scan waits
// for a cloud service on 127.0.0.1 that is slow or never answers. Each case
// runs the program in a child forked while this process has no other thread;
// the service runs here.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/scan/scan_job.h"
#include "app/shell/startup.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/engines/cloud/cloud_service.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/qt_sanitizer_options.h"
#include "tests/support/http_server.h"
#include "tests/support/wait_until.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The program in the child: start-up, a scan of `folder` with the cloud on,
// the message loop until the window closes (when the parent says so), the end
// of the run. Answers the program's exit code.
int runProgram(const std::string& folder, int closeRequests) {
  if (!startProgram()) return 10;
  选择框EX1->setChecked(true);
  选择框EX2->setChecked(false);
  ScanRoots = {folder};
  app::startScanJob();
  std::thread user([closeRequests] {
    char byte = 0;
    if (read(closeRequests, &byte, 1) == 1) 窗口EX1->close();
  });
  int code = platform::ui::runMessageLoop();
  user.join();
  return finishProgram(code);
}

struct Program {
  pid_t pid = -1;
  int port = -1;   // write end: the service's port goes to the child
  int close = -1;  // write end: a byte asks the child to close its window
};

Program startProgramProcess(const std::string& folder) {
  int port[2], close[2];
  if (pipe(port) != 0 || pipe(close) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    ::close(port[1]);
    ::close(close[1]);
    int servicePort = 0;
    if (read(port[0], &servicePort, sizeof servicePort) != sizeof servicePort) std::_Exit(20);
    setenv("KORVALE_CLOUD_HOST", ("127.0.0.1:" + std::to_string(servicePort)).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (platform::programFolder() + "/appdata").c_str(), 1);
    platform::ui::testing::answerPrompts(true);
    std::_Exit(runProgram(folder, close[0]));
  }
  ::close(port[0]);
  ::close(close[0]);
  return {pid, port[1], close[1]};
}

bool waitForRequests(const test::HttpServer& service, std::size_t count, Clock::duration limit) {
  return test::waitUntil([&] { return service.requests().size() >= count; }, limit);
}

// A program whose lookup outlasts the close ends only when the silent service's
// 18 s have run out; a sound one ends in a few tenths of a second, also on a
// machine busy with other builds.
TEST(CloseDuringCloudScan, TheProgramEndsWithinTwoSecondsWithStatusZeroAndLooksNothingUpAfterTheClose) {
  const struct {
    const char* name;
    bool silent;
    std::size_t lookupsBeforeClose;
  } cases[] = {
      {"a service that never answers", true, 1},
      {"a service that answers each lookup after 1 s", false, 2},
  };
  for (const auto& c : cases) {
    test::ScratchFolder folder;
    for (int i = 0; i < 30; ++i) test::writeFile(folder / ("f" + std::to_string(i)), "content " + std::to_string(i));
    Program program = startProgramProcess(folder.path());
    ASSERT_GT(program.pid, 0) << c.name;
    test::HttpServer service;  // its threads start after the fork
    if (c.silent)
      service.neverAnswer();
    else
      service.replyInPieces(
          [](std::size_t index) -> std::optional<std::string> {
            if (index > 0) return std::nullopt;
            return test::HttpServer::okReply(test::cloudReply(test::levelElement("0")));
          },
          1s);
    int port = service.port();
    ASSERT_EQ(write(program.port, &port, sizeof port), static_cast<ssize_t>(sizeof port));
    bool lookingUp = waitForRequests(service, c.lookupsBeforeClose, 60s);
    std::size_t lookupsAtClose = service.requests().size();
    Clock::time_point closed = Clock::now();
    ASSERT_EQ(write(program.close, "c", 1), 1);
    std::optional<int> status = test::waitForChild(program.pid, 60s);
    Clock::duration took = Clock::now() - closed;
    ::close(program.port);
    ::close(program.close);
    EXPECT_TRUE(lookingUp) << c.name << ": the scan never reached the service";
    ASSERT_TRUE(status) << c.name << ": the program did not end within a minute of the close";
    EXPECT_EQ(*status, 0) << c.name;
    EXPECT_LE(took, 2s) << c.name;
    EXPECT_EQ(service.requests().size(), lookupsAtClose) << c.name;
  }
}

}  // namespace
}  // namespace korvale
