// scripts/run.sh as a user starts it: without a desktop that answers it says so
// in one line before it builds anything, and with one it goes on to the build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;

// An X server of the test's own, on a display number that it picked itself.
class XServer {
 public:
  XServer() {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], 3);  // without O_CLOEXEC: the server writes its display number there once it listens
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    display_ = readDisplayNumber(pipeEnds[0]);
    close(pipeEnds[0]);
  }
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!test::waitForChild(pid_, std::chrono::minutes(1))) ADD_FAILURE() << "the X server did not end";
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or "" when the server did not start within a minute.
  const std::string& display() const { return display_; }

 private:
  static std::string readDisplayNumber(int fd) {
    std::string number;
    for (auto until = Clock::now() + std::chrono::minutes(1); Clock::now() < until;) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char c;
      if (read(fd, &c, 1) != 1) break;
      if (c == '\n') return ":" + number;
      number += c;
    }
    return "";
  }

  pid_t pid_ = -1;
  std::string display_;
};

// A display number that no server on this machine holds: neither its lock file
// nor its socket is there.
std::string unusedDisplay() {
  for (int number = 200;; ++number) {
    const std::string n = std::to_string(number);
    if (!platform::pathExists("/tmp/.X" + n + "-lock") && !platform::pathExists("/tmp/.X11-unix/X" + n)) return ":" + n;
  }
}

struct Outcome {
  int status = -1;
  std::string errors;  // what the script wrote on its standard error
};

// A copy of run.sh in a tree of its own, beside an install step that installs
// nothing, and without the sources: a run that goes on to build stops at once,
// when the configure step finds no project.
class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureDirectory(tree / "scripts"));
    test::writeFile(tree / "scripts/run.sh", test::readFile(KORVALE_SCRIPTS "/run.sh"));
    test::writeFile(tree / "scripts/install-deps.sh", "exit 0\n");
  }

  // Runs the copy with `display` as DISPLAY (none when empty) and no other desktop named.
  Outcome run(const std::string& display) {
    const std::string errors = tree / "errors.txt";
    pid_t pid = fork();
    if (pid == 0) {
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("QT_QPA_PLATFORM");
      if (display.empty()) unsetenv("DISPLAY");
      else setenv("DISPLAY", display.c_str(), 1);
      int out = open("/dev/null", O_WRONLY), err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      const std::string script = tree / "scripts/run.sh";
      execl("/bin/bash", "bash", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::optional<int> status = test::waitForChild(pid, std::chrono::minutes(1));
    return {status.value_or(-1), test::readFile(errors)};
  }

  test::ScratchFolder tree;
};

TEST_F(RunScript, SaysInOneLineThatNoDesktopAnswersBeforeItBuilds) {
  XServer server;
  ASSERT_NE(server.display(), "") << "the test's X server did not start";
  const std::string silent = unusedDisplay();
  const struct {
    const char* what;
    std::string display;
    std::string line;  // empty: the script goes on to the build
  } cases[] = {
      {"no display", "",
       "TW_korvale needs a desktop (X11 or Wayland); without one, run it under Xvfb: xvfb-run -a bash "
       "scripts/run.sh\n"},
      {"a display that no server holds", silent,
       "TW_korvale needs a desktop, and no X server answers on DISPLAY=" + silent +
           "; run it under Xvfb: xvfb-run -a bash scripts/run.sh\n"},
      {"a display whose server answers", server.display(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = run(c.display);
    if (c.line.empty()) {
      EXPECT_NE(outcome.errors.find("does not appear to contain CMakeLists.txt"), std::string::npos) << outcome.errors;
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.errors, c.line);
      EXPECT_FALSE(platform::pathExists(tree / "build"));
    }
  }
}

}  // namespace
}  // namespace korvale
