// What only a process of its own can show: exit codes, and a second copy of
// the program started while the first runs. Each case runs in a child forked
// before any GUI exists in this process; the child's questions are answered
// by the test and passed back through a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/shell/engine_images.h"
#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "app/core/wait_pumping.h"
#include "app/core/worker_threads.h"
#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/support/files.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

namespace korvale {
namespace {

namespace answers = platform::ui::testing;

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }

bool carriesAllEngines() {
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"})
    if (engineImage(name).empty()) return false;
  return true;
}

struct Child {
  pid_t pid = -1;
  int prompts = -1;  // read end of the child's prompt pipe
};

// Forks a child that runs `body` as the program would and exits with its result.
Child startChild(std::function<int()> body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    int out = pipeEnds[1];
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", inRun("appdata").c_str(), 1);
    answers::answerPrompts(true);
    answers::onPrompt([out](const answers::Prompt& p) {
      std::string record = p.kind + '\x1f' + p.text + '\x1f' + p.title + '\x1f' + std::to_string(p.style) + '\x1e';
      ssize_t written = write(out, record.data(), record.size());
      (void)written;
    });
    std::_Exit(body());
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

// Waits for the child: its exit status and every prompt it showed.
std::pair<int, std::vector<std::string>> finish(const Child& child) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(child.prompts, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  close(child.prompts);
  int status = 0;
  waitpid(child.pid, &status, 0);
  std::vector<std::string> prompts;
  for (std::size_t start = 0, end; (end = all.find('\x1e', start)) != std::string::npos; start = end + 1)
    prompts.push_back(all.substr(start, end - start));
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status), prompts};
}

std::string prompt(const std::string& kind, const std::string& text, const std::string& title, int style) {
  return kind + '\x1f' + text + '\x1f' + title + '\x1f' + std::to_string(style);
}

TEST(ProgramExit, AMissingLibraryOrExportShowsTheFatalBoxAndEndsWithMinusOne) {
  const struct {
    const char* library;
    const char* exportName;
    std::function<void()> prepare;
    std::function<void()> call;
  } cases[] = {
      {"Orvund.dll", "学习初始化",
       [] { test::writeFile(inRun("Orvund.dll"), std::string(engineImage("Pellix.dll"))); },  // a library without it
       [] { call学习初始化(); }},
      {"Quilmer.dll", "查杀病毒", [] { std::remove(inRun("Quilmer.dll").c_str()); }, [] { call查杀病毒("0"); }},
  };
  for (const auto& c : cases) {
    c.prepare();
    auto [status, prompts] = finish(startChild([&] {
      platform::ui::startGui();
      c.call();
      return 3;  // not reached
    }));
    EXPECT_EQ(status, 255) << c.exportName;  // -1
    std::string expected = std::string("运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“") + c.library +
                           "”中的输出命令“" + c.exportName + "”\r\n";
    EXPECT_EQ(prompts, (std::vector<std::string>{prompt("system box", expected, "错误", 16)}));
    std::remove(inRun(c.library).c_str());
  }
}

TEST(ProgramExit, APlainFileNamedLikeAFolderFailsTheStartWithExitCodeZero) {
  if (!carriesAllEngines()) GTEST_SKIP() << "the program carries not every engine library yet";
  for (const char* name : {"QZVirBin", "Def"}) {
    test::removeTree(inRun("QZVirBin"));
    test::removeTree(inRun("Def"));
    test::writeFile(inRun(name), "a file");
    auto [status, prompts] = finish(startChild([] { return startProgram() ? 3 : finishProgram(0); }));
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(prompts, (std::vector<std::string>{prompt("box", "初始化失败, 程序退出", "初始化", 16)})) << name;
    std::remove(inRun(name).c_str());
  }
}

TEST(ProgramExit, ASecondCopyFailsWithoutHarmingTheRunningOne) {
  if (!carriesAllEngines()) GTEST_SKIP() << "the program carries not every engine library yet";
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  Child first = startChild([&] {
    if (!startProgram()) return 10;
    std::int32_t count = call取特征数量();
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) return 11;
    // The second copy has come and gone: the files this copy loaded are as it wrote them,
    // and its engines still answer.
    for (const char* name : {"Orvund.dll", "Quilmer.dll"})
      if (platform::readWholeFile(inRun(name)) != std::string(engineImage(name))) return 12;
    if (call取特征数量() != count) return 13;
    call学习初始化();
    窗口EX1->close();
    return finishProgram(0);
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the first copy did not start";
  auto [secondStatus, secondPrompts] = finish(startChild([] { return startProgram() ? 3 : finishProgram(0); }));
  EXPECT_EQ(secondStatus, 0);
  EXPECT_EQ(secondPrompts, (std::vector<std::string>{prompt("box", "初始化失败, 程序退出", "初始化", 16)}));
  ASSERT_EQ(write(go[1], "g", 1), 1);
  auto [firstStatus, firstPrompts] = finish(first);
  EXPECT_EQ(firstStatus, 0);
  EXPECT_TRUE(firstPrompts.empty());
}

TEST(ProgramExit, ClosingTheWindowEndsTheWorkersBeforeTheLocksAndControlsGo) {
  if (!carriesAllEngines()) GTEST_SKIP() << "the program carries not every engine library yet";
  auto [status, prompts] = finish(startChild([] {
    if (!startProgram()) return 10;
    static std::atomic<bool> stop{false};
    static std::atomic<int> rounds{0};
    onWorkerStopRequest([] { stop = true; });
    // A worker that keeps using a lock and a control until it is told to stop.
    startWorkerThread([] {
      while (!stop) {
        std::lock_guard lock(*countersLock);
        标签EX2->setCaption(std::to_string(++rounds));
        waitPumping(1, Milliseconds);
      }
    });
    while (rounds < 5) waitPumping(1, Milliseconds);
    窗口EX1->close();
    if (countersLock || !stop) return 11;
    return finishProgram(0);
  }));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
}

// The window closes while a page slides in; the worker that the slide starts
// afterwards still ends before the window and the program's state go.
TEST(ProgramExit, AWorkerStartedByASlideThatOutlastsTheCloseEndsBeforeTheWindowGoes) {
  if (!carriesAllEngines()) GTEST_SKIP() << "the program carries not every engine library yet";
  auto [status, prompts] = finish(startChild([] {
    if (!startProgram()) return 10;
    static std::atomic<bool> ended{false};
    quarantineListRefresher = [] {
      waitPumping(200, Milliseconds);
      ended = true;
    };
    std::thread closer([] {
      waitPumping(100, Milliseconds);
      窗口EX1->close();
    });
    showPage(Page::病毒隔离区);
    closer.join();
    int code = finishProgram(0);
    return ended ? code : 11;
  }));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
}

}  // namespace
}  // namespace korvale
