// The page "检查更新" in the real window, against a real HTTP server for the
// update page and a real FTP server (pyftpdlib, active mode) on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "app/shell/startup.h"
#include "app/update/program_end.h"
#include "app/update/update_description.h"
#include "app/update/update_folder.h"
#include "app/update/update_page.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/text_encoding.h"
#include "platform/update_transfer.h"
#include "platform/ui/gui_thread.h"
#include "tests/app/update/page_steps.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/own_mounts.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/zip_writer.h"

namespace korvale {
namespace {

using test::ZipEntry;

const std::string FtpUser = "upd", FtpPassword = "secret";
const std::string GoodPage = "<html><body>Service:upd:127.0.0.1:secret:end</body></html>";

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }
std::string ftpRoot() { return inRun("ftp"); }
std::string tempFolder() { return inRun("temp"); }
std::string updateFolder() { return tempFolder() + "/korvale-update-" + std::to_string(geteuid()); }

// The servers outlive the program's window; the program reads their places once, at start.
std::unique_ptr<test::HttpServer> http;
std::unique_ptr<test::FtpServer> ftp;

// The progress bar's values as they reached the widget, in order.
std::vector<int> progressShown;

// What the controls said when the update page was asked for.
struct Snapshot {
  std::string status;
  bool buttonDisabled = false;
  int progress = 0;
};
std::mutex snapshotMutex;
std::optional<Snapshot> atPageRequest;  // under snapshotMutex

class UpdateWindow : public ::testing::Environment {
 public:
  void SetUp() override {
    std::filesystem::create_directories(ftpRoot());
    std::filesystem::create_directories(tempFolder());
    http = std::make_unique<test::HttpServer>();
    ftp = std::make_unique<test::FtpServer>(ftpRoot(), FtpUser, FtpPassword);
    setenv("KORVALE_UPDATE_HOST", http->address().c_str(), 1);
    setenv("KORVALE_UPDATE_FTP_PORT", std::to_string(ftp->port()).c_str(), 1);
    setenv("TMPDIR", tempFolder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", inRun("config").c_str(), 1);
    ASSERT_TRUE(startProgram());
    // No installation here may get as far as its script: ending the process
    // would end this test program as if it had passed.
    app::endTheProgram = [](int) {
      ADD_FAILURE() << "the installation started its script";
      updateThread = 0;
    };
    auto* bar = qobject_cast<QProgressBar*>(进度条EX1->widget());
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, [](int value) { progressShown.push_back(value); });
  }
  void TearDown() override {
    finishProgram(0);
    ftp.reset();
    http.reset();
  }
};

[[maybe_unused]] ::testing::Environment* const window = ::testing::AddGlobalTestEnvironment(new UpdateWindow);

void servePage(const std::string& page) {
  http->replyWith([page](const std::string&) {
    std::lock_guard lock(snapshotMutex);
    atPageRequest = Snapshot{标签EX14->caption(), 按钮EX12->disabled(), 进度条EX1->value()};
    return test::HttpServer::okReply(page);
  });
}

// The description file on the FTP server; nothing there when it is not given.
void offerDescription(const std::optional<std::string>& description) {
  std::string path = ftpRoot() + "/TW_korvale_Version.ini";
  std::remove(path.c_str());
  if (description) test::writeFile(path, *description);
}

// Shows the page, which starts a check, and waits for the check's end.
void runCheck() {
  progressShown.clear();
  showPage(Page::检查更新);
  ASSERT_TRUE(test::waitForUpdateRoutine()) << "the check never ended";
}

// Clicks "开始更新" and waits for the installation to fail.
void runInstallation() {
  progressShown.clear();
  auto* button = qobject_cast<QAbstractButton*>(按钮EX12->widget());
  ASSERT_TRUE(button && button->isEnabled());
  button->click();
  ASSERT_TRUE(test::waitForUpdateRoutine()) << "the installation never ended";
}

std::string newVersionDescription(const std::string& archiveName = "tw.zip") {
  return "[Version]\r\nMain=5.7\r\nView=a||b\r\n[Download]\r\nName=" + archiveName + "\r\n";
}

// A check that finds a new version, so "开始更新" can be clicked.
void checkFindsANewVersion(const std::string& description = newVersionDescription()) {
  servePage(GoodPage);
  offerDescription(description);
  runCheck();
  ASSERT_EQ(标签EX14->caption(), "发现新版本 5.7");
}

int countOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Each fetch asks for the file's size first (and stops there when it is missing).
int fetchesOf(const std::string& file) { return countOf(ftp->commands(), "SIZE " + file); }

const std::vector<int> AllSteps{10, 25, 44, 100}, NoLogin{10, 100}, NoDescription{10, 25, 100};

TEST(UpdateCheck, OutcomesShowInTheStatusLineTheListAndTheButton) {
  const std::string Q = "\"", Tail = "\r\n单击" + Q + "开始更新" + Q + "以更新本程序";
  const struct {
    const char* what;
    std::string page;
    std::optional<std::string> description;  // none: the file is missing
    std::string status;
    std::optional<std::string> list;  // none: the list box keeps its text
    bool buttonEnabled;
    std::vector<int> progress;
  } cases[] = {
      {"up to date", GoodPage, "[Version]\r\nMain=5.6\r\nView=x\r\n", "当前已是最新", {}, false, AllSteps},
      {"new version", GoodPage, "[Version]\r\nMain=5.7\r\nView=a||||b\r\n", "发现新版本 5.7",
       "发现新版本 5.7, 更新内容如下:\r\na\r\n\r\nb" + Tail, true, AllSteps},
      {"a list ending in ||", GoodPage, "[Version]\r\nMain=5.7\r\nView=a||\r\n", "发现新版本 5.7",
       "发现新版本 5.7, 更新内容如下:\r\na" + Tail, true, AllSteps},
      {"the server's GBK", GoodPage, "[Version]\r\nMain=5.7\r\nView=" + *platform::utf8ToGbk("修复||提速") + "\r\n",
       "发现新版本 5.7", "发现新版本 5.7, 更新内容如下:\r\n修复\r\n提速" + Tail, true, AllSteps},
      {"no Main key", GoodPage, "[Version]\r\nView=x\r\n", "当前已是最新", {}, false, AllSteps},
      {"a longer version", GoodPage, "[Version]\r\nMain=5.60\r\n", "发现新版本 5.60",
       "发现新版本 5.60, 更新内容如下:" + Tail, true, AllSteps},
      {"an empty Main", GoodPage, "[Version]\r\nMain=\r\n", "发现新版本 ", "发现新版本 , 更新内容如下:" + Tail, true,
       AllSteps},
      {"service: in small letters", "x service:upd:127.0.0.1:secret:1", "[Version]\r\nMain=5.6\r\n", "当前已是最新",
       {}, false, AllSteps},
      {"SERVICE: in capitals", "SERVICE:upd:127.0.0.1:secret:1\r\n", "[Version]\r\nMain=5.6\r\n", "当前已是最新",
       {}, false, AllSteps},
      {"a page with four fields", "Service:upd:127.0.0.1:secret:", "[Version]\r\nMain=5.7\r\n", "更新检查失败", {},
       false, NoLogin},
      {"a refused login", "Service:upd:127.0.0.1:wrong:1", "[Version]\r\nMain=5.7\r\n", "更新检查失败", {}, false,
       NoLogin},
      {"a missing description file", GoodPage, std::nullopt, "更新检查失败", {}, false, NoDescription},
      // Text from the page never adds to the commands or the address it travels in.
      {"a password holding a line break", "Service:upd:127.0.0.1:secret\r\nNOOP:1", "[Version]\r\nMain=5.6\r\n",
       "更新检查失败", {}, false, NoLogin},
      {"a host holding a path", "Service:upd:127.0.0.1/x:secret:1", "[Version]\r\nMain=5.6\r\n", "更新检查失败", {},
       false, NoLogin},
  };
  ftp->clearCommands();
  for (const auto& c : cases) {
    编辑框EX1->setCaption("更新内容：\r\n");
    servePage(c.page);
    offerDescription(c.description);
    runCheck();
    EXPECT_EQ(标签EX14->caption(), c.status) << c.what;
    EXPECT_EQ(编辑框EX1->caption(), c.list.value_or("更新内容：\r\n")) << c.what;
    EXPECT_EQ(按钮EX12->disabled(), !c.buttonEnabled) << c.what;
    EXPECT_EQ(progressShown, c.progress) << c.what;
    std::lock_guard lock(snapshotMutex);
    ASSERT_TRUE(atPageRequest) << c.what;
    EXPECT_EQ(atPageRequest->status, "正在检查更新...") << c.what;
    EXPECT_TRUE(atPageRequest->buttonDisabled) << c.what;
    EXPECT_EQ(atPageRequest->progress, 10) << c.what;
    atPageRequest.reset();
  }
  EXPECT_EQ(countOf(ftp->commands(), "NOOP"), 0);
}

TEST(UpdateCheck, AServerThatClosesWithoutAnAnswerFailsTheCheck) {
  http->closeWithoutAnswer();
  runCheck();
  EXPECT_EQ(标签EX14->caption(), "更新检查失败");
  EXPECT_EQ(progressShown, NoLogin);
}

// The page is what the reply carries, whatever its status, with or without a length.
TEST(UpdateCheck, AnErrorPageOrAPageOfNoAnnouncedLengthIsReadLikeAnyOther) {
  offerDescription("[Version]\r\nMain=5.6\r\n");
  for (const std::string& reply :
       {"HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(GoodPage.size()) + "\r\n\r\n" + GoodPage,
        "HTTP/1.0 200 OK\r\n\r\n" + GoodPage}) {
    http->reply(reply);
    runCheck();
    EXPECT_EQ(标签EX14->caption(), "当前已是最新") << reply;
  }
}

// A page is read up to a megabyte, not on to the end of an endless one; a
// longer page fails the check, even with a good record at its start.
TEST(UpdateCheck, APageBeyondTheLongestFailsTheCheck) {
  offerDescription("[Version]\r\nMain=5.6\r\n");
  const std::string atTheLongest = GoodPage + std::string(platform::LongestPage - GoodPage.size(), ' ');
  const struct {
    const char* what;
    std::function<void()> serve;
    std::string status;
    std::vector<int> progress;
  } cases[] = {
      {"the longest page", [&] { http->reply(test::HttpServer::okReply(atTheLongest)); }, "当前已是最新", AllSteps},
      {"a byte more", [&] { http->reply(test::HttpServer::okReply(atTheLongest + " ")); }, "更新检查失败", NoLogin},
      {"an endless page",
       [] {
         http->replyInPieces(
             [](std::size_t index) -> std::optional<std::string> {
               return index == 0 ? "HTTP/1.0 200 OK\r\n\r\n" + GoodPage : std::string(16384, ' ');
             },
             std::chrono::milliseconds(1));
       },
       "更新检查失败", NoLogin},
  };
  for (const auto& c : cases) {
    c.serve();
    runCheck();
    EXPECT_EQ(标签EX14->caption(), c.status) << c.what;
    EXPECT_EQ(progressShown, c.progress) << c.what;
  }
}

// A description is read up to a megabyte: the fetch of a longer one stops
// there and fails the check, even with a good record at its start.
TEST(UpdateCheck, ADescriptionBeyondTheLongestFailsTheCheck) {
  const std::string record = "[Version]\r\nMain=5.7\r\n";
  const std::string atTheLongest = record + std::string(app::LongestDescription - record.size(), '\n');
  const struct {
    const char* what;
    std::string description;
    std::string status;
    std::vector<int> progress;
  } cases[] = {
      {"the longest description", atTheLongest, "发现新版本 5.7", AllSteps},
      {"a byte more", atTheLongest + "\n", "更新检查失败", NoDescription},
  };
  for (const auto& c : cases) {
    servePage(GoodPage);
    offerDescription(c.description);
    runCheck();
    EXPECT_EQ(标签EX14->caption(), c.status) << c.what;
    EXPECT_EQ(progressShown, c.progress) << c.what;
    EXPECT_LE(test::readFile(updateFolder() + "/TW_korvale_Version.ini").size(), app::LongestDescription) << c.what;
  }
}

std::set<std::string> updateFolderTree() { return test::folderTree(updateFolder()); }

// The FTP server sends files at `bytesPerSecond` (0: at full speed) from now
// on, on the port the program knows.
void paceFtpServer(int bytesPerSecond) {
  int port = ftp->port();
  ftp.reset();
  ftp = std::make_unique<test::FtpServer>(ftpRoot(), FtpUser, FtpPassword, port, bytesPerSecond);
}

// The page comes a piece a second for PageSeconds, then the description a
// byte a second: the check fails when LongestCheck has passed since its
// start, however the time went, and takes away what came of the description.
TEST(UpdateCheck, ASlowServerFailsTheCheckWhenItsTimeIsUp) {
  constexpr int PageSeconds = 20;
  static_assert(std::chrono::seconds(PageSeconds) < app::LongestCheck);
  test::removeTree(updateFolder());
  std::vector<std::string> pieces{"HTTP/1.0 200 OK\r\n\r\n"};
  for (std::size_t at = 0, step = GoodPage.size() / PageSeconds + 1; at < GoodPage.size(); at += step)
    pieces.push_back(GoodPage.substr(at, step));
  http->replyInPieces(
      [pieces](std::size_t index) -> std::optional<std::string> {
        if (index < pieces.size()) return pieces[index];
        return std::nullopt;
      },
      std::chrono::seconds(1));
  offerDescription(newVersionDescription());
  paceFtpServer(1);
  progressShown.clear();
  auto start = std::chrono::steady_clock::now();
  showPage(Page::检查更新);
  // A check that fetched the whole description would end after a minute and more.
  while (updateThread.load() != 0 && std::chrono::steady_clock::now() - start < std::chrono::minutes(3))
    platform::ui::pumpFor(std::chrono::milliseconds(5));
  auto took = std::chrono::steady_clock::now() - start;
  bool ended = updateThread.load() == 0;
  paceFtpServer(0);
  ASSERT_TRUE(ended) << "the check never ended";
  platform::ui::dispatchPendingMessages();
  EXPECT_EQ(标签EX14->caption(), "更新检查失败");
  EXPECT_EQ(progressShown, NoDescription);
  EXPECT_GE(took, app::LongestCheck);
  // Each step bounded on its own would give the description its time after the page's.
  EXPECT_LT(took, app::LongestCheck + std::chrono::seconds(PageSeconds / 2))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(updateFolderTree(), std::set<std::string>{});
}

// The request the page read makes, and the FTP commands of two checks in a row.
TEST(UpdateCheck, AsksForThePageOverHttp10AndLogsInAgainInActiveModeAtEveryCheck) {
  http->clearRequests();
  ftp->clearCommands();
  checkFindsANewVersion();
  checkFindsANewVersion();
  std::vector<std::string> requests = http->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("GET / HTTP/1.0\r\n")) << requests[0];
  EXPECT_NE(requests[0].find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"),
            std::string::npos);
  EXPECT_NE(requests[0].find("\r\nAccept: */*\r\n"), std::string::npos);

  std::vector<std::string> commands = ftp->commands();
  EXPECT_EQ(countOf(commands, "USER upd"), 2);
  EXPECT_EQ(countOf(commands, "PASS secret"), 2);
  EXPECT_EQ(countOf(commands, "RETR TW_korvale_Version.ini"), 2);
  EXPECT_EQ(countOf(commands, "TYPE I"), 2);
  // The second login comes after the first connection has been closed.
  auto quit = std::find(commands.begin(), commands.end(), "QUIT");
  auto secondLogin = std::find(std::find(commands.begin(), commands.end(), "USER upd") + 1, commands.end(), "USER upd");
  EXPECT_LT(quit, secondLogin);
  for (const std::string& command : commands) {
    EXPECT_FALSE(command.starts_with("PASV") || command.starts_with("EPSV")) << command;
  }
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) { return c.starts_with("PORT "); }));
}

// An archive on the FTP server under `name`.
void offerArchive(const std::string& name, const std::vector<ZipEntry>& entries) {
  test::writeZip(ftpRoot() + "/" + name, entries);
}

// A program file that runs on this machine and does nothing: the archives
// below would install it but for the one fault each case names.
std::string goodProgram() { return test::readFile("/bin/true"); }

TEST(UpdateInstallation, FailuresShowInTheStatusLineAndTheProgramGoesOn) {
  std::string outside = updateFolder() + "/escaped";
  // Unpacked as a name of its own, the absolute entry would land in this folder.
  ZipEntry outsideFolder{outside.substr(1, outside.rfind('/')), "", ZipEntry::Folder};
  const struct {
    const char* what;
    std::string archiveName;  // as the description names it; "" for no Name key
    std::function<void(const std::string& file)> offer;
    std::string status;
  } cases[] = {
      {"the archive cannot be fetched", "missing.zip", [](const std::string&) {}, "更新下载失败"},
      {"a bad signature", "",
       [](const std::string& file) { test::writeFile(ftpRoot() + "/" + file, std::string(64, 'x')); }, "更新安装失败"},
      {"a file entry without its folder entry", "tw.zip",
       [](const std::string& file) { offerArchive(file, {{"TW_korvale.exe", goodProgram()}, {"docs/readme", "x"}}); },
       "更新安装失败"},
      {"a .. entry", "tw.zip",
       [](const std::string& file) { offerArchive(file, {{"TW_korvale.exe", goodProgram()}, {"../escaped", "x"}}); },
       "更新安装失败"},
      {"an absolute entry", "tw.zip",
       [&](const std::string& file) {
         offerArchive(file, {{"TW_korvale.exe", goodProgram()}, outsideFolder, {outside, "x"}});
       },
       "更新安装失败"},
      {"a program that is not an ELF executable", "tw.zip",
       [](const std::string& file) { offerArchive(file, {{"TW_korvale.exe", "#!/bin/sh\necho new\n"}}); },
       "更新安装失败"},
      {"no program in the archive", "tw.zip", [](const std::string& file) { offerArchive(file, {{"readme", "x"}}); },
       "更新安装失败"},
  };
  for (const auto& c : cases) {
    test::removeTree(updateFolder() + "/tw_update");
    std::string description = "[Version]\r\nMain=5.7\r\n";
    if (!c.archiveName.empty()) description += "[Download]\r\nName=" + c.archiveName + "\r\n";
    std::string file = c.archiveName.empty() ? "TW_korvale.zip" : c.archiveName;
    c.offer(file);
    checkFindsANewVersion(description);
    ftp->clearCommands();
    runInstallation();
    EXPECT_EQ(标签EX14->caption(), c.status) << c.what;
    EXPECT_EQ(progressShown, (std::vector<int>{10, 100})) << c.what;
    EXPECT_FALSE(按钮EX12->disabled()) << c.what;
    EXPECT_EQ(fetchesOf(file), 1) << c.what;
    EXPECT_FALSE(platform::pathExists(outside)) << c.what;
    EXPECT_FALSE(platform::pathExists(updateFolder() + "/update.bat")) << c.what;
    std::remove((ftpRoot() + "/" + file).c_str());
  }
}

// Each archive would install but for the bound it names: refused, the
// installation fails and nothing of its unpacking stays.
TEST(UpdateInstallation, AnArchiveBeyondTheBoundsOfAnUpdateFailsAndLeavesNothingUnpacked) {
  ZipEntry filler{"filler", std::string(1 << 20, '\0')};
  filler.times = app::LargestUnpacking >> 20;  // with the program, beyond the bound
  const struct {
    const char* what;
    std::function<void()> offer;
  } cases[] = {
      {"an archive that inflates beyond the bound",
       [&] { offerArchive("tw.zip", {{"TW_korvale.exe", goodProgram()}, filler}); }},
      {"the program listed twice",
       [] {
         offerArchive("tw.zip", {{"TW_korvale.exe", goodProgram()}});
         test::listEntryAgain(ftpRoot() + "/tw.zip", 0);
       }},
      {"an archive a byte longer than the largest",
       [] {
         offerArchive("tw.zip", {{"TW_korvale.exe", goodProgram()}});
         test::growBeforeDirectory(ftpRoot() + "/tw.zip", app::LargestArchive + 1);
       }},
  };
  for (const auto& c : cases) {
    test::removeTree(updateFolder());
    c.offer();
    checkFindsANewVersion();
    runInstallation();
    EXPECT_EQ(标签EX14->caption(), "更新安装失败") << c.what;
    EXPECT_EQ(progressShown, (std::vector<int>{10, 100})) << c.what;
    EXPECT_FALSE(platform::pathExists(updateFolder() + "/tw_update")) << c.what;
    EXPECT_FALSE(platform::pathExists(updateFolder() + "/update.bat")) << c.what;
    EXPECT_LE(platform::regularFileSize(updateFolder() + "/tw_update.zip").value_or(0), app::LargestArchive) << c.what;
    EXPECT_EQ(updateFolderTree(), std::set<std::string>{"TW_korvale_Version.ini"}) << c.what;
    std::remove((ftpRoot() + "/tw.zip").c_str());
    std::remove((updateFolder() + "/tw_update.zip").c_str());
  }
}

// The unpacked program is good, but the script cannot be written: the
// program reports it and goes on, instead of ending without an update.
TEST(UpdateInstallation, AScriptThatCannotBeWrittenFailsTheInstallation) {
  test::ScratchFolder folder;
  std::string program = folder / "new";
  std::filesystem::copy_file(platform::programFile(), program);
  offerArchive("tw.zip", {{"TW_korvale.exe", test::readFile(program)}});
  checkFindsANewVersion();
  std::filesystem::create_directories(updateFolder() + "/update.bat");
  runInstallation();
  EXPECT_EQ(标签EX14->caption(), "更新安装失败");
  EXPECT_TRUE(platform::isDirectory(updateFolder() + "/update.bat"));
  std::filesystem::remove(updateFolder() + "/update.bat");
}

TEST(UpdateInstallation, ASecondClickWhileAnInstallationRunsIsIgnored) {
  std::remove((ftpRoot() + "/missing.zip").c_str());
  checkFindsANewVersion(newVersionDescription("missing.zip"));
  ftp->clearCommands();
  progressShown.clear();
  auto* button = qobject_cast<QAbstractButton*>(按钮EX12->widget());
  // The first installation waits on the paused server until after the second click.
  ftp->pause();
  button->click();
  std::uint64_t first = updateThread.load();
  button->click();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(updateThread.load(), first);
  ftp->resume();
  ASSERT_TRUE(test::waitForUpdateRoutine());
  EXPECT_EQ(标签EX14->caption(), "更新下载失败");
  EXPECT_EQ(fetchesOf("missing.zip"), 1);
}

// The installation uses the connection the check opened; once the server has
// dropped it, fetching fails until the page is shown again.
TEST(UpdateInstallation, AConnectionLostSinceTheCheckFailsTheDownloadUntilTheNextCheck) {
  test::writeFile(ftpRoot() + "/tw.zip", std::string(64, 'x'));
  checkFindsANewVersion();
  int port = ftp->port();
  ftp.reset();
  ftp = std::make_unique<test::FtpServer>(ftpRoot(), FtpUser, FtpPassword, port);
  runInstallation();
  EXPECT_EQ(标签EX14->caption(), "更新下载失败");
  EXPECT_EQ(fetchesOf("tw.zip"), 0);
  checkFindsANewVersion();
  runInstallation();
  EXPECT_EQ(标签EX14->caption(), "更新安装失败");  // fetched this time; the archive is no archive
  std::remove((ftpRoot() + "/tw.zip").c_str());
}

TEST(UpdateFolder, AFolderThatIsALinkOrOpenToOthersFailsTheStep) {
  std::string folder = updateFolder(), elsewhere = tempFolder() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  const struct {
    const char* what;
    std::function<bool()> spoil;
  } cases[] = {
      {"a link to a folder", [&] { return symlink(elsewhere.c_str(), folder.c_str()) == 0; }},
      {"a folder open to others", [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0777) == 0; }},
  };
  for (const auto& c : cases) {
    // Spoiled before the check: the description is not fetched.
    test::removeTree(folder);
    ASSERT_TRUE(c.spoil()) << c.what;
    servePage(GoodPage);
    offerDescription(newVersionDescription());
    runCheck();
    EXPECT_EQ(标签EX14->caption(), "更新检查失败") << c.what;
    EXPECT_FALSE(platform::pathExists(elsewhere + "/TW_korvale_Version.ini")) << c.what;

    // Spoiled between the check and the click: the archive is not fetched.
    test::removeTree(folder);
    test::writeFile(ftpRoot() + "/tw.zip", std::string(64, 'x'));
    checkFindsANewVersion();
    test::removeTree(folder);
    ASSERT_TRUE(c.spoil()) << c.what;
    runInstallation();
    EXPECT_EQ(标签EX14->caption(), "更新下载失败") << c.what;
    EXPECT_FALSE(platform::pathExists(elsewhere + "/tw_update.zip")) << c.what;
  }
  test::removeTree(folder);
}

// Whatever a step fetched or unpacked before it failed goes again; a check
// that found a new version keeps its description for the installation.
TEST(UpdateFolder, AFailedStepLeavesNothingOfWhatItFetchedOrUnpacked) {
  // A full disk: the file size limit stops each file there.
  constexpr std::size_t Full = 512 << 10;
  const std::set<std::string> Nothing{}, TheDescription{"TW_korvale_Version.ini"};
  const std::string beyondTheDisk = "[Version]\r\nMain=5.7\r\n" + std::string(Full, '\n');
  ZipEntry zeros{"zeros", std::string(Full + 1, '\0')};  // a few bytes in the archive
  ZipEntry noise{"noise", test::randomBytes(Full + 1, 3)};
  const struct {
    const char* what;
    std::optional<std::string> description;  // none: the file is missing
    std::optional<std::vector<ZipEntry>> archive;  // "tw.zip"; none: the file is missing
    bool fullDisk;
    std::string status;
    std::set<std::string> left;
  } cases[] = {
      {"a missing description", std::nullopt, std::nullopt, false, "更新检查失败", Nothing},
      {"a description beyond the longest",
       "[Version]\r\nMain=5.7\r\n" + std::string(app::LongestDescription, '\n'), std::nullopt, false,
       "更新检查失败", Nothing},
      {"a description that fills the disk", beyondTheDisk, std::nullopt, true, "更新检查失败", Nothing},
      {"a missing archive", newVersionDescription(), std::nullopt, false, "更新下载失败", TheDescription},
      {"an archive that fills the disk", newVersionDescription(),
       std::vector<ZipEntry>{{"TW_korvale.exe", goodProgram()}, noise}, true, "更新下载失败", TheDescription},
      {"an unpacking that fills the disk", newVersionDescription(),
       std::vector<ZipEntry>{{"sub/", "", ZipEntry::Folder}, {"sub/a", "a"}, {"TW_korvale.exe", goodProgram()}, zeros},
       true, "更新安装失败", TheDescription},
      {"an entry that fails after others were unpacked", newVersionDescription(),
       std::vector<ZipEntry>{{"TW_korvale.exe", goodProgram()}, {"docs/readme", "x"}}, false, "更新安装失败",
       TheDescription},
      {"a program that is not for this machine", newVersionDescription(),
       std::vector<ZipEntry>{{"sub/", "", ZipEntry::Folder}, {"TW_korvale.exe", "#!/bin/sh\n"}}, false,
       "更新安装失败", TheDescription},
  };
  for (const auto& c : cases) {
    test::removeTree(updateFolder());
    std::remove((ftpRoot() + "/tw.zip").c_str());
    if (c.archive) offerArchive("tw.zip", *c.archive);
    servePage(GoodPage);
    offerDescription(c.description);
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.fullDisk) {
        ASSERT_TRUE(limit.emplace(Full).set()) << c.what;
      }
      runCheck();
      if (标签EX14->caption() == "发现新版本 5.7") runInstallation();
    }
    EXPECT_EQ(标签EX14->caption(), c.status) << c.what;
    EXPECT_EQ(updateFolderTree(), c.left) << c.what;
  }
  std::remove((ftpRoot() + "/tw.zip").c_str());
}

// In a child process of an ordinary user: binds root's home folder over
// `place` in namespaces of the process's own, where it shows as a folder of
// another user (ids of no one in the namespace read as 65534).
bool showRootsFolderAt(const std::string& place) {
  return test::enterMountNamespace().empty() && mount("/root", place.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Whether `folder` is private to someone other than this process's user:
// then only its owner keeps the step from using it.
bool privateToAnotherUser(const std::string& folder) {
  struct stat status {};
  return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid != geteuid() &&
         (status.st_mode & 077) == 0;
}

// Another user's private folder in the update folder's place. The step runs
// as the ordinary user in a child process, where a test run by root leaves
// a folder that root made; a test run by an ordinary user has no second user
// to make one, so its child shows itself root's home folder there instead.
TEST(UpdateFolder, AFolderOfAnotherUserFailsTheStep) {
  const bool root = geteuid() == 0;
  std::string folder = tempFolder() + "/korvale-update-" + std::to_string(root ? test::OrdinaryUser : geteuid());
  test::removeTree(folder);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  test::handToOrdinaryUser(tempFolder());  // for root: the user reaches the folder
  int answer = test::asOrdinaryUser([&] {
    if (!root && !showRootsFolderAt(folder)) return 2;
    if (!privateToAnotherUser(folder)) return 3;
    return app::updateFolder() ? 1 : 0;
  });
  if (answer == 2 && !root) GTEST_SKIP() << test::MountPrivilege;
  EXPECT_EQ(answer, 0) << (answer == 2   ? "cannot show root's folder in the child"
                           : answer == 3 ? "the folder is not another user's private folder"
                                         : "the step used another user's folder");
  ASSERT_EQ(chown(tempFolder().c_str(), geteuid(), getegid()), 0);
  test::removeTree(folder);
}

}  // namespace
}  // namespace korvale
