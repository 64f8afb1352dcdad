// The whole update as a user meets it: the program, started from a run
// directory of its own, checks, installs and ends; the script it leaves
// behind replaces the program file and starts the new program. The test
// program plays the old program itself, run from that directory as a
// process of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/app/update/page_steps.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/qt_sanitizer_options.h"
#include "tests/support/wait_until.h"
#include "tests/support/zip_writer.h"

extern char** environ;

namespace korvale {
namespace {

constexpr char RoleVariable[] = "KORVALE_UPDATE_TEST_ROLE";
constexpr char StatusVariable[] = "KORVALE_UPDATE_TEST_STATUS";
constexpr char LearnFolderVariable[] = "KORVALE_UPDATE_TEST_LEARN";
constexpr auto Patience = std::chrono::seconds(60);
// Enough that the walk, once the installation has ended, would last well
// beyond the script's wait of two seconds.
constexpr int LearnedFiles = 1000;

// ---- The old program, in its own process ----

namespace answers = platform::ui::testing;

// Shows the update page as the user would, and when the check ends either
// clicks "开始更新" (role "install"), or starts learning the folder that
// LearnFolderVariable names and clicks "开始更新" while that walk goes on on
// the GUI thread (role "install while learning"), or writes the status line
// to the file that StatusVariable names and closes the window (role "check").
int runAsOldProgram(const std::string& role) {
  if (!startProgram()) return 10;
  answers::answerPrompts(true);
  QTimer::singleShot(0, [role] {
    showPage(Page::检查更新);
    bool ended = test::waitForUpdateRoutine();
    if (role == "check" || !ended || 按钮EX12->disabled()) {
      test::writeFile(std::getenv(StatusVariable), 标签EX14->caption());
      窗口EX1->close();
      return;
    }
    auto* install = qobject_cast<QAbstractButton*>(按钮EX12->widget());
    if (role == "install") return install->click();
    // The walk dispatches messages between its files: the click on
    // "开始更新" comes in one of those pauses, and the walk goes on.
    answers::queuePath(std::getenv(LearnFolderVariable));
    QTimer::singleShot(0, install, &QAbstractButton::click);
    qobject_cast<QAbstractButton*>(超级按钮EX12->widget())->click();
  });
  return finishProgram(platform::ui::runMessageLoop());
}

// ---- The test ----

// A folder made now, for members that need it before the fixture's SetUp.
std::string madeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

// Starts `program` with the test's environment and `extra` on top; answers its exit status.
int runProgram(const std::string& program, const std::vector<std::string>& extra) {
  std::vector<std::string> environment(extra);
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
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
    std::filesystem::create_directories(runDirectory);
    std::filesystem::create_directories(temp);
    // The old program: this test program, under another name, in a folder
    // whose name a shell would read as expansions and quotes were it not quoted.
    std::filesystem::copy_file(platform::programFile(), program);
    ASSERT_EQ(chmod(program.c_str(), 0750), 0);
    http.reply(test::HttpServer::okReply("Service:upd:127.0.0.1:secret:end"));
  }

  std::vector<std::string> environmentFor(const std::string& role, const std::string& server) {
    return {std::string(RoleVariable) + "=" + role, "KORVALE_UPDATE_HOST=" + server,
            "KORVALE_UPDATE_FTP_PORT=" + std::to_string(ftp.port()), "TMPDIR=" + temp,
            "XDG_CONFIG_HOME=" + scratch / "config", std::string(StatusVariable) + "=" + scratch / "status",
            std::string(LearnFolderVariable) + "=" + scratch / "learn", "QT_QPA_PLATFORM=offscreen"};
  }

  // Runs the old program in `role` until it ends, which it must do with 0
  // before its script starts the new program two seconds on; the new
  // program then starts from the old one's path and finds the engine
  // libraries free, as the real one needs them to start.
  void installAndExpectTheNewProgramStarted(const std::string& role) {
    EXPECT_EQ(runProgram(program, environmentFor(role, http.address())), 0);
    EXPECT_FALSE(platform::pathExists(runDirectory + "/restarted.txt")) << "the old program outlived the script's wait";
    ASSERT_TRUE(waitForFile(runDirectory + "/restarted.txt")) << "the new program never started";
    EXPECT_EQ(test::readFile(runDirectory + "/restarted.txt"), program + "\nfree");
  }

  test::ScratchFolder scratch;
  std::string ftpRoot = madeFolder(scratch / "ftp");
  std::string runDirectory = scratch / "run $HOME 'q' `x` \"d\"";
  std::string program = runDirectory + "/TW_korvale";
  std::string temp = scratch / "temp";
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
  std::string quotedProgram = "'" + scratch.path() + "/run $HOME '\\''q'\\'' `x` \"d\"/TW_korvale'";
  EXPECT_EQ(test::readFile(updateFolder + "/update.bat"),
            "sleep 2\n"
            "mv -f '" + updateFolder + "/tw_update/TW_korvale.exe' " + quotedProgram + "\n" +
                quotedProgram + "\n"
                "exit");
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

TEST_F(UpdateEndToEnd, TheBuiltInServerAndAServerThatCannotBeReachedFailTheCheck) {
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

}  // namespace
}  // namespace korvale

int main(int argc, char** argv) {
  if (const char* role = std::getenv(korvale::RoleVariable)) {
    unsetenv(korvale::RoleVariable);  // the new program it starts is no test
    korvale::platform::ui::startGui();
    return korvale::runAsOldProgram(role);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
