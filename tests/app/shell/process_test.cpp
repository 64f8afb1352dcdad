// What only a process of its own can show: exit codes, and a second copy of
// the program started while the first runs. Each case runs in a child forked
// before any GUI exists in this process; the child's questions are answered
// by the test and passed back through a pipe.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QEvent>
#include <QMoveEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "app/shell/engine_images.h"
#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "app/core/wait_pumping.h"
#include "app/core/worker_threads.h"
#include "app/shell/startup.h"
#include "platform/batch_record.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/support/files.h"
#include "tests/support/own_mounts.h"
#include "tests/support/wait_until.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

namespace korvale {
namespace {

namespace answers = platform::ui::testing;

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }

constexpr auto ChildLimit = std::chrono::seconds(60);

// Waits for one byte on `fd`, a minute at most; false when none came.
bool awaitByte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  return poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(ChildLimit).count())) == 1 &&
         read(fd, &byte, 1) == 1;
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

// Waits for the child: its exit status and every prompt it showed. A child
// that has not ended within `limit` is killed, and the test fails.
std::pair<int, std::vector<std::string>> finish(const Child& child, std::chrono::seconds limit = ChildLimit) {
  std::string all;
  char buffer[4096];
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd output{child.prompts, POLLIN, 0};
    if (left.count() <= 0 || poll(&output, 1, static_cast<int>(left.count())) == 0) {
      ADD_FAILURE() << "the child did not end within " << limit.count() << " s";
      kill(child.pid, SIGKILL);
      break;
    }
    ssize_t n = read(child.prompts, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  close(child.prompts);
  int status = 0;
  waitpid(child.pid, &status, 0);
  std::vector<std::string> prompts;
  for (std::size_t start = 0, end; (end = all.find('\x1e', start)) != std::string::npos; start = end + 1)
    prompts.push_back(all.substr(start, end - start));
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status), prompts};
}

// Waits until the other end of the pipe is closed, a minute at most.
bool awaitClose(int fd) {
  pollfd closed{fd, POLLIN, 0};
  char byte = 0;
  return poll(&closed, 1, static_cast<int>(std::chrono::milliseconds(ChildLimit).count())) == 1 &&
         read(fd, &byte, 1) == 0;
}

// Every entry of the run folder, the folder itself included, with what any
// write, replacement, creation or removal changes.
std::map<std::string, std::string> runFolderState() {
  std::map<std::string, std::string> state;
  auto note = [&](const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    state[path] = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                  std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                  std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  };
  note(platform::programFolder());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::programFolder()))
    note(entry.path().string());
  return state;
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
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  Child first = startChild([&] {
    if (!startProgram()) return 10;
    std::int32_t count = call取特征数量();
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1 || !awaitByte(go[0])) return 11;
    // The second copy has come and gone: the files this copy loaded are as it wrote them,
    // and its engines still answer.
    for (const char* name : {"Orvund.dll", "Quilmer.dll"})
      if (platform::readWholeFile(inRun(name)) != std::string(engineImage(name))) return 12;
    if (call取特征数量() != count) return 13;
    call学习初始化();
    窗口EX1->close();
    return finishProgram(0);
  });
  close(ready[1]);  // a first copy that ends early closes the pipe
  close(go[0]);
  if (awaitByte(ready[0])) {
    auto before = runFolderState();
    auto [secondStatus, secondPrompts] = finish(startChild([] { return startProgram() ? 3 : finishProgram(0); }));
    EXPECT_EQ(secondStatus, 0);
    EXPECT_EQ(secondPrompts, (std::vector<std::string>{prompt("box", "初始化失败, 程序退出", "初始化", 16)}));
    EXPECT_EQ(runFolderState(), before) << "the second copy wrote into the run folder";
  } else {
    ADD_FAILURE() << "the first copy did not start";
  }
  EXPECT_EQ(write(go[1], "g", 1), 1);
  auto [firstStatus, firstPrompts] = finish(first);
  EXPECT_EQ(firstStatus, 0);
  EXPECT_TRUE(firstPrompts.empty());
  close(ready[0]);
  close(go[1]);
}

// Two copies released at the same moment in one run folder: each time exactly
// one of them runs, and the other shows the start-up failure box and ends.
// The lock that decides it is raced many more times by bare processes in the
// platform's tests; these few pairs show the program starts through it.
TEST(ProgramExit, OfTwoCopiesStartedAtOnceExactlyOneRuns) {
  constexpr int Pairs = 3;
  for (int pair = 0; pair < Pairs; ++pair) {
    int start[2], go[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(go), 0);
    Child copies[2];
    int ready[2] = {-1, -1};  // read ends: a byte when the copy runs, the end when it has ended
    for (int i = 0; i < 2; ++i) {
      int readyEnds[2];
      ASSERT_EQ(pipe(readyEnds), 0);
      copies[i] = startChild([&] {
        for (int fd : {start[1], go[1], readyEnds[0]}) close(fd);
        if (!awaitClose(start[0])) return 10;
        if (!startProgram()) return finishProgram(0);
        char byte = 'r';
        if (write(readyEnds[1], &byte, 1) != 1 || !awaitClose(go[0])) return 11;
        窗口EX1->close();
        return finishProgram(0);
      });
      close(readyEnds[1]);
      ready[i] = readyEnds[0];
    }
    close(start[0]);
    close(go[0]);
    close(start[1]);  // both go now
    int running = 0;
    for (int fd : ready) running += awaitByte(fd) ? 1 : 0;
    close(go[1]);
    std::vector<std::string> allPrompts;
    for (int i = 0; i < 2; ++i) {
      auto [status, prompts] = finish(copies[i]);
      EXPECT_EQ(status, 0) << "pair " << pair << ", copy " << i;
      allPrompts.insert(allPrompts.end(), prompts.begin(), prompts.end());
      close(ready[i]);
    }
    EXPECT_EQ(running, 1) << "pair " << pair;
    EXPECT_EQ(allPrompts, (std::vector<std::string>{prompt("box", "初始化失败, 程序退出", "初始化", 16)}))
        << "pair " << pair;
  }
}

TEST(ProgramExit, ClosingTheWindowEndsTheWorkersBeforeTheLocksAndControlsGo) {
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rounds < 5) {
      if (std::chrono::steady_clock::now() > deadline) return 12;  // the worker never ran
      waitPumping(1, Milliseconds);
    }
    窗口EX1->close();
    if (countersLock || !stop) return 11;
    return finishProgram(0);
  }));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
}

// Closes the main window once the page has taken its first slide step: the
// close is handled inside the slide's next wait. A byte on `closedNotice`, when
// given, tells the close has been made.
class CloseDuringSlide : public QObject {
 public:
  explicit CloseDuringSlide(ui::Control& sliding, int closedNotice = -1)
      : widget_(sliding.widget()), closedNotice_(closedNotice) {
    widget_->installEventFilter(this);
  }
  ~CloseDuringSlide() override { widget_->removeEventFilter(this); }
  bool closedInSlide = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && static_cast<QMoveEvent*>(event)->pos().x() < 904 && !asked_) {
      asked_ = true;
      QTimer::singleShot(0, this, [this] {
        closedInSlide = slideIdle == 0;
        窗口EX1->close();
        if (closedNotice_ >= 0 && write(closedNotice_, "c", 1) != 1) closedInSlide = false;
      });
    }
    return false;
  }

 private:
  QWidget* widget_;
  int closedNotice_;
  bool asked_ = false;
};

// The window closes while a page slides in; the worker that the slide starts
// afterwards still ends before the window and the program's state go: it
// runs until the end of the run asks the workers to stop.
TEST(ProgramExit, AWorkerStartedByASlideThatOutlastsTheCloseEndsBeforeTheWindowGoes) {
  auto [status, prompts] = finish(startChild([] {
    if (!startProgram()) return 10;
    // The close asks the workers to stop once; the end of the run asks again.
    static std::atomic<int> stopRequests{0};
    static std::atomic<bool> ended{false};
    onWorkerStopRequest([] { ++stopRequests; });
    quarantineListRefresher = [] {
      ended = test::waitUntil([] { return stopRequests >= 2; }, std::chrono::seconds(30));
    };
    bool closedInSlide = false;
    {
      CloseDuringSlide closer(*pageBox(Page::病毒隔离区));
      showPage(Page::病毒隔离区);
      closedInSlide = closer.closedInSlide && stopRequests == 1;
    }
    int code = finishProgram(0);
    if (!closedInSlide) return 11;
    return ended ? code : 12;
  }));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
}

// A page button clicked in the message loop slides its page in, dispatching
// messages in each wait; the window closes inside one of them while a worker
// takes longer to end than that wait lasts, so the wait's time has run out
// when the close returns. The run ends with the close, and the slide's waits
// left return at once. A program that left its end to the toolkit's posted
// quit message lost it to the slide's next wait and sat on in its loop.
TEST(ProgramExit, ACloseWhileAClickedPageSlidesInEndsTheMessageLoopWithStatusZero) {
  int closed[2];
  ASSERT_EQ(pipe(closed), 0);
  Child child = startChild([closed] {
    close(closed[0]);
    if (!startProgram()) return 10;
    static std::atomic<bool> stop{false};
    onWorkerStopRequest([] { stop = true; });
    startWorkerThread([] {
      test::waitUntil([] { return stop.load(); }, std::chrono::seconds(60));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // winding down, as a scan ends its file
    });
    bool closedInSlide = false;
    int code = 0;
    {
      CloseDuringSlide closer(*pageBox(Page::关于软件), closed[1]);
      auto* about = qobject_cast<QAbstractButton*>(超级按钮EX4->widget());
      QMetaObject::invokeMethod(about, [about] { about->click(); }, Qt::QueuedConnection);
      code = platform::ui::runMessageLoop();
      closedInSlide = closer.closedInSlide;
    }
    return closedInSlide ? finishProgram(code) : 11;
  });
  close(closed[1]);
  bool closeMade = awaitByte(closed[0]);
  auto madeAt = std::chrono::steady_clock::now();
  // The sound end takes a fraction of a second; ten leave room for a busy machine.
  auto [status, prompts] = finish(child, std::chrono::seconds(10));
  auto took = std::chrono::steady_clock::now() - madeAt;
  close(closed[0]);
  EXPECT_TRUE(closeMade) << "no close was made within a minute";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
  RecordProperty("close_took_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  std::printf("the program ended %.1f ms after the close\n", std::chrono::duration<double, std::milli>(took).count());
}

// Starts the program and closes it at once: its exit status and its prompts.
std::pair<int, std::vector<std::string>> startAndClose(const std::function<void()>& before = {}) {
  return finish(startChild([before] {
    if (before) before();
    if (!startProgram()) return 10;
    窗口EX1->close();
    return finishProgram(0);
  }));
}

// Start-up makes its files as any program makes files, and sweeps what an
// earlier run left under the program's temporary names in "Def", "QZVirBin"
// and the run folder; files of the user's, whatever their names, stay.
TEST(ProgramStart, MakesItsLibrariesUnderTheUmaskAndSweepsLeftoversOfInterruptedWrites) {
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) std::remove(inRun(name).c_str());
  for (const char* folder : {"Def", "QZVirBin"}) platform::ensureDirectory(inRun(folder));
  const std::vector<std::string> leftovers = {"Def/.Orvund1.def.korvale-tmp-Ab3dE9",
                                              "QZVirBin/.x.qzb.korvale-tmp-000000",
                                              ".QZV_Config.ini.korvale-tmp-Ab3dE9", ".TW_korvale.korvale-tmp-zZ09aB"};
  const std::vector<std::string> kept = {"Def/notes.tmp-abc", "Def/Orvund1.def.tmp-backup", "QZVirBin/y.qzb",
                                         "QZVirBin/x.qzb.tmp-000000", "QZV_Config.ini.tmp-Ab3dE9"};
  for (const std::string& name : leftovers) test::writeFile(inRun(name), "half");
  for (const std::string& name : kept) test::writeFile(inRun(name), "kept");
  auto [status, prompts] = startAndClose([] { umask(027); });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(prompts.empty());
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) {
    struct stat st {};
    ASSERT_EQ(stat(inRun(name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
  }
  for (const std::string& name : leftovers) EXPECT_FALSE(platform::pathExists(inRun(name))) << name;
  for (const std::string& name : kept) {
    EXPECT_EQ(test::readFile(inRun(name)), "kept") << name;
    std::remove(inRun(name).c_str());
  }
}

// A save of the learning stores killed between two of its files: the first
// still waits under its temporary name, the second is in place and what it
// replaced waits to be deleted. The next start finishes the save before
// anything reads the stores, and leaves nothing of it behind.
TEST(ProgramStart, FinishesASaveOfTheStoresThatWasCutShort) {
  platform::ensureDirectory(inRun("Def"));
  const std::string waiting = ".Orvund1.def.korvale-tmp-Wa1t00", replaced = ".Orvund2.def.korvale-tmp-0ld000";
  test::writeFile(inRun("Def/Orvund1.def"), "old one");
  test::writeFile(inRun("Def/" + waiting), "new one!");
  test::writeFile(inRun("Def/Orvund2.def"), "new two!");
  test::writeFile(inRun("Def/" + replaced), "old two");
  auto identity = [](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(inRun("Def/" + name).c_str(), &st), 0) << name;
    return platform::FileIdentity{st.st_ino, st.st_size};
  };
  test::writeFile(inRun("Def/.korvale-batch-Cut0ff"),
                  platform::composeBatchRecord(
                      {{"Orvund1.def", waiting, identity(waiting), identity("Orvund1.def")},
                       {"Orvund2.def", replaced, identity("Orvund2.def"), identity(replaced)}}));
  auto [status, prompts] = startAndClose();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::folderContent(inRun("Def")),
            (std::map<std::string, std::string>{{"Orvund1.def", "new one!"}, {"Orvund2.def", "new two!"}}));
  std::filesystem::remove_all(inRun("Def"));
}

// A user whose disk is full starts the program again: the run folder, on a
// file system without a byte left, holds the libraries as the program carries
// them, which need no write, and its folders.
TEST(ProgramStart, StartsAgainOnAFullDisk) {
  auto [status, prompts] = finish(startChild([] {
    std::uint64_t images = 0;
    for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) images += engineImage(name).size();
    if (!test::enterMountNamespace().empty() || !test::mountTmpfs(platform::programFolder(), images + (1 << 20)).empty())
      return 20;
    for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"})
      if (!platform::replaceFile(inRun(name), engineImage(name))) return 21;
    for (const char* folder : {"Def", "QZVirBin"})
      if (!platform::ensureDirectory(inRun(folder))) return 21;
    if (!test::fillFileSystem(inRun("filler"))) return 22;
    if (!startProgram()) {
      finishProgram(0);
      return 10;
    }
    窗口EX1->close();
    return finishProgram(0);
  }));
  EXPECT_EQ(status, 0) << (status == 20 ? "no file system of its own" : status == 10 ? "the start failed" : "");
  EXPECT_EQ(prompts, std::vector<std::string>{});
}

// "Def" and "QZVirBin" are links to a folder of the user's: the sweep takes
// none of the user's files there, whatever their names.
TEST(ProgramStart, TheSweepKeepsTheFilesOfAUsersFolderThatTheFoldersLinkTo) {
  const std::string users = inRun("users-folder");
  test::removeTree(users);
  ASSERT_TRUE(platform::ensureDirectory(users));
  const std::vector<std::string> own = {"report.tmp-final1", "data.tmp-2024v1"};
  for (const std::string& name : own) test::writeFile(users + "/" + name, "mine");
  for (const char* folder : {"Def", "QZVirBin"}) {
    platform::ensureDirectory(inRun(folder));
    ASSERT_EQ(rename(inRun(folder).c_str(), inRun(std::string(folder) + ".away").c_str()), 0);
    ASSERT_EQ(symlink(users.c_str(), inRun(folder).c_str()), 0);
  }
  EXPECT_EQ(startAndClose().first, 0);
  for (const std::string& name : own) EXPECT_EQ(test::readFile(users + "/" + name), "mine") << name;
  for (const char* folder : {"Def", "QZVirBin"}) {
    std::remove(inRun(folder).c_str());
    ASSERT_EQ(rename(inRun(std::string(folder) + ".away").c_str(), inRun(folder).c_str()), 0);
  }
  test::removeTree(users);
}

// Files that an earlier version kept under names like those of unfinished
// writes come over, the earlier folder goes on "yes", and they outlast the
// next start: that start sweeps only the program's own names.
TEST(ProgramStart, FilesImportedFromAnEarlierVersionOutlastTheNextStart) {
  const std::string legacy = inRun("appdata/korvaletw");
  test::removeTree(legacy);
  for (const std::string& folder : {inRun("appdata"), legacy, legacy + "/VirusSS", legacy + "/KtwBin"})
    ASSERT_TRUE(platform::ensureDirectory(folder));
  test::writeFile(legacy + "/VirusSS/Notes.tmp-backup", "notes");
  test::writeFile(legacy + "/KtwBin/sample.tmp-Saved1", "sample");
  EXPECT_EQ(startAndClose([] {
              answers::queueAnswer(1);  // import, merging
              answers::queueAnswer(1);  // and delete the earlier data
            }).first,
            0);
  EXPECT_FALSE(platform::pathExists(legacy));
  EXPECT_EQ(startAndClose().first, 0);
  EXPECT_EQ(test::readFile(inRun("Def/Notes.tmp-backup")), "notes");
  EXPECT_EQ(test::readFile(inRun("QZVirBin/sample.tmp-Saved1")), "sample");
  for (const char* name : {"Def/Notes.tmp-backup", "QZVirBin/sample.tmp-Saved1"}) std::remove(inRun(name).c_str());
}

}  // namespace
}  // namespace korvale
