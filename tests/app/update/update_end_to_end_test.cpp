// The whole update as a user meets it: the program, started from a run
// directory of its own, checks, installs and ends; the script it leaves
// behind replaces the program file and starts the new program. The test
// program plays the old program itself, run from that directory as a
// process of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "app/shell/startup.h"
#include "app/update/program_end.h"
#include "app/update/update_folder.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/app/update/page_steps.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/own_mounts.h"
#include "tests/support/qt_sanitizer_options.h"
#include "tests/support/wait_until.h"
#include "tests/support/zip_writer.h"

extern char** environ;

namespace korvale {
namespace {

constexpr char RoleVariable[] = "KORVALE_UPDATE_TEST_ROLE";
constexpr char StatusVariable[] = "KORVALE_UPDATE_TEST_STATUS";
constexpr char LearnFolderVariable[] = "KORVALE_UPDATE_TEST_LEARN";
// A file whose coming asks the old program to close its window.
constexpr char CloseRequestVariable[] = "KORVALE_UPDATE_TEST_CLOSE";
// Set for the old program and all it starts: the old program, started again
// by its script when the new one could not be put in place, only reports that.
constexpr char UpdateRunVariable[] = "KORVALE_UPDATE_TEST_RUN";
constexpr auto Patience = std::chrono::seconds(60);
// The script removes itself as it runs: the old program leaves a copy of it
// in its run directory under this name as it ends.
constexpr char ScriptCopy[] = "started-update.bat";
// Why this test program has no mounts of its own ("" when it has); see main.
std::string mountsRefused;
// Enough that the walk, once the installation has ended, would last well
// beyond the script's wait of two seconds.
constexpr int LearnedFiles = 1000;

// ---- The old program, in its own process ----

namespace answers = platform::ui::testing;

// Shows "关于软件" and then the update page again, which starts a second
// check, as a user does who wants to check once more.
void showTheUpdatePageAgain() {
  showPage(Page::关于软件);
  showPage(Page::检查更新);
}

// Shows the update page as the user would, and when the check ends either
// clicks "开始更新" (role "install"), or starts learning the folder that
// LearnFolderVariable names and clicks "开始更新" while that walk goes on on
// the GUI thread (role "install while learning"), or writes the status line
// to the file that StatusVariable names and closes the window (role "check").
// Role "install or close" clicks "开始更新" and, when the installation fails,
// writes the status line and closes the window; role "check twice" checks
// again and writes both status lines, one a line; role "close in second
// check" checks again and closes the window as soon as the file that
// CloseRequestVariable names is there.
int runAsOldProgram(const std::string& role) {
  if (!startProgram()) return 10;
  answers::answerPrompts(true);
  app::endTheProgram = [end = app::endTheProgram](int code) {
    std::error_code error;  // a run directory too full for it goes without
    if (std::optional<std::string> folder = app::updateFolder())
      std::filesystem::copy_file(*folder + "/update.bat", platform::programFolder() + "/" + ScriptCopy, error);
    end(code);
  };
  QTimer::singleShot(0, [role] {
    showPage(Page::检查更新);
    bool ended = test::waitForUpdateRoutine();
    if (role == "check twice" || role == "close in second check") {
      std::string first = 标签EX14->caption();
      showTheUpdatePageAgain();
      if (role == "check twice") {
        test::waitForUpdateRoutine();
        test::writeFile(std::getenv(StatusVariable), first + "\n" + 标签EX14->caption());
      } else {
        test::pumpUntil([] { return platform::pathExists(std::getenv(CloseRequestVariable)); });
      }
      窗口EX1->close();
      return;
    }
    if (role == "check" || !ended || 按钮EX12->disabled()) {
      test::writeFile(std::getenv(StatusVariable), 标签EX14->caption());
      窗口EX1->close();
      return;
    }
    auto* install = qobject_cast<QAbstractButton*>(按钮EX12->widget());
    if (role == "install") return install->click();
    if (role == "install or close") {
      install->click();
      test::waitForUpdateRoutine();
      test::writeFile(std::getenv(StatusVariable), 标签EX14->caption());
      窗口EX1->close();
      return;
    }
    // The walk dispatches messages between its files: the click on
    // "开始更新" comes in one of those pauses, and the walk goes on.
    answers::queuePath(std::getenv(LearnFolderVariable));
    QTimer::singleShot(0, install, &QAbstractButton::click);
    qobject_cast<QAbstractButton*>(超级按钮EX12->widget())->click();
  });
  return finishProgram(platform::ui::runMessageLoop());
}

// Started again by the script: writes what the new program would write,
// with "the old program" on its second line.
int reportRestartedOldProgram() {
  std::string self = platform::programFile();
  std::string folder = self.substr(0, self.rfind('/'));
  std::ofstream(folder + "/restarted.part") << self << "\nthe old program";
  return std::rename((folder + "/restarted.part").c_str(), (folder + "/restarted.txt").c_str()) == 0 ? 0 : 1;
}

// ---- The test ----

// A folder made now, for members that need it before the fixture's SetUp.
std::string madeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

// Starts `program` with the test's environment and `extra` on top; answers its id, or -1.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& extra) {
  std::vector<std::string> environment(extra);
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// Runs `program` as spawnProgram starts it; answers its exit status.
int runProgram(const std::string& program, const std::vector<std::string>& extra) {
  pid_t pid = spawnProgram(program, extra);
  if (pid < 0) return -1;
  return test::waitForChild(pid, 2 * Patience).value_or(-2);
}

bool waitForFile(const std::string& path) {
  return test::waitUntil([&] { return platform::pathExists(path); }, Patience);
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    placeProgramAndServer();
    // The temporary folder lies on another file system than the program, as
    // a /tmp on tmpfs does: the new program cannot simply be renamed in.
    ASSERT_NO_FATAL_FAILURE(mountTmpfs(temp, std::uintmax_t{256} << 20));
  }

  void placeProgramAndServer() {
    std::filesystem::create_directories(runDirectory);
    std::filesystem::create_directories(temp);
    placeOldProgram();
    http.reply(test::HttpServer::okReply("Service:upd:127.0.0.1:secret:end"));
  }

  void TearDown() override {
    for (const std::string& mounted : mounts) EXPECT_EQ(umount2(mounted.c_str(), MNT_DETACH), 0) << mounted;
  }

  void mountTmpfs(const std::string& folder, std::uintmax_t size) {
    if (!mountsRefused.empty() && geteuid() != 0) GTEST_SKIP() << mountsRefused;
    ASSERT_EQ(mountsRefused, "");
    ASSERT_EQ(test::mountTmpfs(folder, size), "");
    mounts.push_back(folder);
  }

  // The old program: this test program, under another name, in a folder
  // whose name a shell would read as expansions and quotes were it not quoted.
  void placeOldProgram() {
    std::filesystem::copy_file(platform::programFile(), program);
    ASSERT_EQ(chmod(program.c_str(), 0750), 0);
  }

  std::vector<std::string> environmentFor(const std::string& role, const std::string& server) {
    return environmentFor(role, server, ftp.port());
  }

  std::vector<std::string> environmentFor(const std::string& role, const std::string& server, int ftpPort) {
    return {std::string(RoleVariable) + "=" + role, "KORVALE_UPDATE_HOST=" + server,
            "KORVALE_UPDATE_FTP_PORT=" + std::to_string(ftpPort), "TMPDIR=" + temp,
            std::string(CloseRequestVariable) + "=" + scratch / "close",
            "XDG_CONFIG_HOME=" + scratch / "config", std::string(StatusVariable) + "=" + scratch / "status",
            std::string(LearnFolderVariable) + "=" + scratch / "learn", std::string(UpdateRunVariable) + "=1",
            "QT_QPA_PLATFORM=offscreen"};
  }

  // Copies of a new program that the script left beside the program file.
  int temporaryCopiesLeft() {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(runDirectory))
      if (entry.path().filename().string().starts_with(".TW_korvale.korvale-tmp-")) ++left;
    return left;
  }

  // Runs the old program in `role` until it ends, which it must do with 0
  // before its script starts the new program two seconds on; the new
  // program then starts from the old one's path and finds the engine
  // libraries and the run directory free, as the real one needs them to start.
  void installAndExpectTheNewProgramStarted(const std::string& role) {
    EXPECT_EQ(runProgram(program, environmentFor(role, http.address())), 0);
    EXPECT_FALSE(platform::pathExists(runDirectory + "/restarted.txt")) << "the old program outlived the script's wait";
    ASSERT_TRUE(waitForFile(runDirectory + "/restarted.txt")) << "the new program never started";
    EXPECT_EQ(test::readFile(runDirectory + "/restarted.txt"), program + "\nfree");
  }

  std::string updateFolder() const { return temp + "/korvale-update-" + std::to_string(geteuid()); }

  std::set<std::string> updateFolderTree() const { return test::folderTree(updateFolder()); }

  // Starts an installation of the archive "big.zip", which unpacks twenty
  // files of 2 MiB, into an empty update folder, and kills the program (-9)
  // as soon as the tenth file is there. The program runs at the lowest priority, so
  // that on a busy machine it is the unpacking that waits, not the kill.
  // True when the kill came while the unpacking ran: the archive, which the
  // installer removes once the unpacking has ended, is still there. A kill
  // that came too late (the archive's program does not run here, so the
  // installation has failed and taken all away) is tried again.
  bool killWhileUnpacking() {
    std::vector<test::ZipEntry> entries;
    for (int i = 0; i < 20; ++i) {
      test::ZipEntry fill{"fill" + std::to_string(i), std::string(1 << 20, 'k')};
      fill.times = 2;
      entries.push_back(fill);
    }
    entries.push_back({"TW_korvale.exe", "#!/bin/sh\n"});
    test::writeZip(ftpRoot + "/big.zip", entries);
    test::writeFile(ftpRoot + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n[Download]\r\nName=big.zip\r\n");
    std::string unpacked = updateFolder() + "/tw_update";
    for (int attempt = 0; attempt < 3; ++attempt) {
      test::removeTree(updateFolder());
      pid_t pid = spawnProgram(program, environmentFor("install or close", http.address()));
      if (pid < 0) return false;
      setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 19);
      bool begun = waitForFile(unpacked + "/fill9");
      kill(pid, SIGKILL);
      std::optional<int> status = test::waitForChild(pid, Patience);
      if (!begun) return false;
      if (status == 1000 + SIGKILL && platform::pathExists(updateFolder() + "/tw_update.zip") &&
          !platform::pathExists(unpacked + "/TW_korvale.exe"))
        return true;
    }
    return false;
  }

  test::ScratchFolder scratch;
  std::string ftpRoot = madeFolder(scratch / "ftp");
  std::string runDirectory = scratch / "run $HOME 'q' `x` \"d\"";
  std::string program = runDirectory + "/TW_korvale";
  std::string temp = scratch / "temp";
  std::vector<std::string> mounts;
  test::HttpServer http;
  test::FtpServer ftp{ftpRoot, "upd", "secret"};
};

TEST_F(UpdateEndToEnd, TheNewProgramReplacesTheOldUnderItsNameKeepsItsModeAndStarts) {
  std::string newProgram = test::readFile(KORVALE_RESTARTED_PROGRAM);
  ASSERT_FALSE(newProgram.empty());
  test::writeFile(ftpRoot + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\nView=faster\r\n");
  test::writeZip(ftpRoot + "/TW_korvale.zip", {{"TW_korvale.exe", newProgram}, {"readme.txt", "new"}});

  installAndExpectTheNewProgramStarted("install");
  EXPECT_EQ(test::readFile(program), newProgram);
  EXPECT_EQ(modeOf(program), 0750u);

  std::string updateFolder = temp + "/korvale-update-" + std::to_string(geteuid());
  EXPECT_EQ(modeOf(updateFolder), 0700u);
  // Only the run directory's own name holds characters the shell would act on.
  std::string quotedFolder = "'" + scratch.path() + "/run $HOME '\\''q'\\'' `x` \"d\"";
  std::string quotedProgram = quotedFolder + "/TW_korvale'";
  std::string quotedNew = "'" + updateFolder + "/tw_update/TW_korvale.exe'";
  EXPECT_EQ(test::readFile(runDirectory + "/" + ScriptCopy),
            "sleep 2\n"
            "t=$(mktemp " + quotedFolder + "/.TW_korvale.korvale-tmp-XXXXXX') && cat " + quotedNew + " > \"$t\" && "
            "chmod --reference=" + quotedNew + " \"$t\" && sync \"$t\" && mv -f \"$t\" " + quotedProgram + " || rm -f \"$t\"\n"
            "rm -f " + quotedNew + " '" + updateFolder + "/update.bat' && rmdir '" + updateFolder + "/tw_update' && "
            "rm -f '" + updateFolder + "/update.made'\n" +
                quotedProgram + "\n"
                "exit");
  EXPECT_EQ(temporaryCopiesLeft(), 0);
  // Of the update, only its description stays.
  EXPECT_EQ(test::folderContent(updateFolder), (std::map<std::string, std::string>{
                                                   {"TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\nView=faster\r\n"}}));
}

// The new program is larger than the program's whole file system: it cannot
// be copied in. The old program stays whole, as it was, and starts again.
TEST_F(UpdateEndToEnd, TheOldProgramStaysAndStartsWhenTheNewOneCannotBeCopiedIn) {
  // The run directory on a small file system of its own, where the program
  // and its libraries fit.
  std::uintmax_t oldSize = std::filesystem::file_size(program);
  ASSERT_NO_FATAL_FAILURE(mountTmpfs(runDirectory, 2 * oldSize));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(placeOldProgram());
  std::string newProgram = test::readFile(KORVALE_RESTARTED_PROGRAM);
  newProgram.resize(2 * oldSize + (std::size_t{1} << 20));
  test::writeFile(ftpRoot + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n");
  test::writeZip(ftpRoot + "/TW_korvale.zip", {{"TW_korvale.exe", newProgram}});

  EXPECT_EQ(runProgram(program, environmentFor("install", http.address())), 0);
  ASSERT_TRUE(waitForFile(runDirectory + "/restarted.txt")) << "no program started again";
  EXPECT_EQ(test::readFile(runDirectory + "/restarted.txt"), program + "\nthe old program");
  EXPECT_TRUE(test::readFile(program) == test::readFile(platform::programFile())) << "the old program changed";
  EXPECT_EQ(modeOf(program), 0750u);
  EXPECT_EQ(temporaryCopiesLeft(), 0);
  // The update failed, and what it fetched and unpacked went all the same.
  std::string updateFolder = temp + "/korvale-update-" + std::to_string(geteuid());
  EXPECT_EQ(test::folderContent(updateFolder),
            (std::map<std::string, std::string>{{"TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n"}}));
}

// An installation killed (-9) in the middle of its unpacking leaves what it
// unpacked so far in the update folder. The next installation, whether it
// fails or ends in the new program, removes that, and of all that either of
// them made only the description stays.
TEST_F(UpdateEndToEnd, AnInstallationAfterOneKilledWhileUnpackingLeavesOnlyTheDescription) {
  const std::string NewProgram = test::readFile(KORVALE_RESTARTED_PROGRAM);
  const struct {
    const char* what;
    std::string archiveName;  // as the description names it
    std::string status;       // of a failed installation; "" for one that ends in the new program
  } cases[] = {
      {"a failed download", "missing.zip", "更新下载失败"},
      // Last: the new program then stands in the old one's place.
      {"a successful update", "TW_korvale.zip", ""},
  };
  test::writeZip(ftpRoot + "/TW_korvale.zip", {{"TW_korvale.exe", NewProgram}});
  for (const auto& c : cases) {
    ASSERT_TRUE(killWhileUnpacking()) << c.what << ": the kill did not come while the archive was unpacked";
    std::set<std::string> left = updateFolderTree();
    std::string description = "[Version]\r\nMain=5.7\r\n[Download]\r\nName=" + c.archiveName + "\r\n";
    test::writeFile(ftpRoot + "/TW_korvale_Version.ini", description);
    std::remove((scratch / "status").c_str());
    EXPECT_EQ(runProgram(program, environmentFor("install or close", http.address())), 0) << c.what;
    if (c.status.empty()) {
      EXPECT_TRUE(waitForFile(runDirectory + "/restarted.txt")) << c.what << ": the new program never started";
      EXPECT_FALSE(platform::pathExists(scratch / "status")) << c.what << ": " << test::readFile(scratch / "status");
    } else {
      EXPECT_EQ(test::readFile(scratch / "status"), c.status) << c.what;
    }
    std::string leftText;
    for (const std::string& path : left) leftText += " " + path;
    EXPECT_EQ(updateFolderTree(), std::set<std::string>{"TW_korvale_Version.ini"})
        << c.what << "; the kill left:" << leftText;
  }
}

// A learning walk over many files runs on the GUI thread when the installation
// ends: the program still ends at once, not after the walk.
TEST_F(UpdateEndToEnd, TheProgramEndsAtOnceAlsoWhileALearningWalkRuns) {
  std::string learn = madeFolder(scratch / "learn");
  for (int i = 0; i < LearnedFiles; ++i) test::writeFile(learn + "/f" + std::to_string(i), "MZ" + test::randomBytes(4096, i));
  test::writeFile(ftpRoot + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n");
  test::writeZip(ftpRoot + "/TW_korvale.zip", {{"TW_korvale.exe", test::readFile(KORVALE_RESTARTED_PROGRAM)}});

  installAndExpectTheNewProgramStarted("install while learning");
}

// Checks only: the temporary folder may lie anywhere, no file system is mounted.
class UpdateCheckEndToEnd : public UpdateEndToEnd {
 protected:
  void SetUp() override { placeProgramAndServer(); }
};

TEST_F(UpdateCheckEndToEnd, TheBuiltInServerAndAServerThatCannotBeReachedFailTheCheck) {
  int closedPort;
  {
    test::HttpServer gone;
    closedPort = gone.port();
  }
  for (const std::string& server : {std::string("update.korvale.invalid"), "127.0.0.1:" + std::to_string(closedPort)}) {
    std::remove((scratch / "status").c_str());
    std::vector<std::string> environment = environmentFor("check", server);
    if (server == "update.korvale.invalid") environment.erase(environment.begin() + 1);  // the built-in host
    EXPECT_EQ(runProgram(program, environment), 0) << server;
    EXPECT_EQ(test::readFile(scratch / "status"), "更新检查失败") << server;
  }
}

// The server answers the first check as it should and never answers the
// goodbye on that check's connection, which the second check says before it
// logs in again: the second check does not wait for that answer.
TEST_F(UpdateCheckEndToEnd, ASecondCheckFetchesTheDescriptionAgainFromAServerThatNeverAnswersItsGoodbye) {
  std::string root = madeFolder(scratch / "silent");
  test::FtpServer silent{root, "upd", "secret", 0, 0, test::FtpQuit::Unanswered};
  test::writeFile(root + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n");
  EXPECT_EQ(runProgram(program, environmentFor("check twice", http.address(), silent.port())), 0);
  EXPECT_EQ(test::readFile(scratch / "status"), "发现新版本 5.7\n发现新版本 5.7");
  std::vector<std::string> commands = silent.commands();
  std::string seen;
  for (const std::string& command : commands) seen += command + "; ";
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR TW_korvale_Version.ini"), 2) << seen;
  // The goodbye on the first connection is still said, before the second login.
  auto quit = std::find(commands.begin(), commands.end(), "QUIT");
  auto firstLogin = std::find(commands.begin(), commands.end(), "USER upd");
  EXPECT_LT(quit, std::find(firstLogin + (firstLogin != commands.end()), commands.end(), "USER upd"));
}

// As above, but once it has the goodbye the server greets no new connection
// either; the user closes the window while the second check waits. The
// program ends at once, with 0, as a close does at any other moment.
TEST_F(UpdateCheckEndToEnd, ACloseDuringASecondCheckEndsTheProgramAtOnceWhenTheServerStalls) {
  std::string root = madeFolder(scratch / "stalled");
  test::FtpServer stalled{root, "upd", "secret", 0, 0, test::FtpQuit::UnansweredThenStalled};
  test::writeFile(root + "/TW_korvale_Version.ini", "[Version]\r\nMain=5.7\r\n");
  pid_t pid = spawnProgram(program, environmentFor("close in second check", http.address(), stalled.port()));
  ASSERT_GT(pid, 0);
  bool saidGoodbye = test::waitUntil(
      [&] {
        std::vector<std::string> commands = stalled.commands();
        return std::find(commands.begin(), commands.end(), "QUIT") != commands.end();
      },
      Patience);
  auto closed = std::chrono::steady_clock::now();
  test::writeFile(scratch / "close", "");
  std::optional<int> status = test::waitForChild(pid, 2 * Patience);
  auto took = std::chrono::steady_clock::now() - closed;
  ASSERT_TRUE(saidGoodbye) << "the second check never said goodbye on the first check's connection";
  EXPECT_EQ(status, 0);
  // A close ends the program within a second; the bound leaves room for a busy machine.
  EXPECT_LT(took, std::chrono::seconds(10)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                            << " ms";
}

}  // namespace
}  // namespace korvale

int main(int argc, char** argv) {
  if (const char* role = std::getenv(korvale::RoleVariable)) {
    unsetenv(korvale::RoleVariable);  // the new program it starts is no test
    korvale::platform::ui::startGui();
    return korvale::runAsOldProgram(role);
  }
  if (std::getenv(korvale::UpdateRunVariable)) return korvale::reportRestartedOldProgram();
  // While no thread runs yet; the programs the cases start see the mounts too.
  korvale::mountsRefused = korvale::test::enterMountNamespace();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
