#include "app/shell/startup.h"

#include <atomic>
#include <string>

#include "app/definitions/tools_page.h"
#include "app/quarantine/content_md5.h"
#include "app/quarantine/quarantine_page.h"
#include "app/scan/drive_tree.h"
#include "app/scan/result_menu.h"
#include "app/scan/scan_page.h"
#include "app/shell/engine_images.h"
#include "app/core/late_bound_imports.h"
#include "app/shell/legacy_import.h"
#include "app/core/log_box.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/program_version.h"
#include "app/shell/settings.h"
#include "app/shell/show_page.h"
#include "app/update/update_page.h"
#include "app/core/worker_threads.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/library_lock.h"
#include "platform/process_end.h"
#include "platform/run_directory.h"
#include "platform/run_folder_lock.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"

namespace korvale {
namespace {

std::atomic<bool> endRequested{false};
std::atomic<int> requestedCode{0};

std::string inRunDirectory(const std::string& name) { return platform::programFolder() + "/" + name; }

// The program writes its engine libraries out at every start; one that the run
// folder already holds as it is needs no write. A library that a running copy
// has loaded is in use and fails the start.
bool writeEngineLibraries() {
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) {
    std::string_view image = engineImage(name);
    if (image.empty() || !platform::putLibraryFile(inRunDirectory(name), image)) return false;
  }
  return true;
}

bool ensureFolders() {
  for (const char* name : {"QZVirBin", "Def"}) {
    std::string path = inRunDirectory(name);
    if (!platform::isDirectory(path) && !platform::ensureDirectory(path)) return false;
  }
  return true;
}

// A run that ended in the instant a file went into place, or on a file system
// without unnamed files, leaves it under its temporary name: in "Def",
// "QZVirBin" or the run folder, where the settings and the program file are
// replaced. No other copy runs now (it would hold the libraries in use).
void sweepInterruptedWrites() {
  for (const char* name : {"Def", "QZVirBin"}) platform::removeReplaceLeftovers(inRunDirectory(name));
  platform::removeReplaceLeftovers(platform::programFolder());
}

// The program digests its own file itself, whole, not through the hash engine.
Md5Text md5OfOwnFile() {
  std::optional<std::string> content = platform::readWholeFile(platform::programFile());
  std::optional<Md5Text> md5 = content ? quarantine::contentMd5(*content) : std::nullopt;
  return md5 ? *md5 : Md5Text(EmptyDataMd5);
}

void insertColumns(ui::ListView& list, std::initializer_list<std::pair<const char*, int>> columns) {
  for (const auto& [title, width] : columns) list.insertColumn(title, width);
  list.refresh();
}

void connectHandlers() {
  const std::pair<ui::SuperButton*, Page> pageButtons[] = {
      {超级按钮EX1, Page::查杀病毒}, {超级按钮EX2, Page::安全工具}, {超级按钮EX3, Page::参数配置},
      {超级按钮EX4, Page::关于软件}, {超级按钮EX5, Page::检查更新}, {超级按钮EX6, Page::病毒隔离区}};
  for (const auto& [button, page] : pageButtons) button->onClick([page = page] { showPage(page); });
  按钮EX9->onClick([] { showPage(Page::安全工具); });
  按钮EX13->onClick(saveSettings);
  app::connectScanHandlers();
  app::connectResultHandlers();
  app::connectQuarantinePageHandlers();
  quarantineListRefresher = app::refreshQuarantineList;
  app::connectToolHandlers();
  // An installed update ends the whole process at once: two seconds on, its
  // script moves the new program in and starts it, and by then nothing of
  // this run may hold the engine libraries.
  app::connectUpdateHandlers(platform::endProcessNow);
  updateChecker = app::checkForUpdate;
  窗口EX1->onClose([] {
    // No worker may use a lock or a control once they are gone.
    stopWorkerThreads();
    releaseLocks();
  });
}

}  // namespace

void initGlobals() {
  quarantineEntries.clear();
  resultMenu = std::make_unique<platform::ui::PopupMenu>();
  driveList.clear();
  ScanRoots.clear();
}

void releaseGlobals() {
  quarantineEntries.clear();
  ownMd5.clear();
  currentFile.clear();
  resultMenu.reset();
  driveList.clear();
  ScanRoots.clear();
  app::releaseProgressRing();
}

bool onMainWindowCreated() {
  // Decided before anything is written: a copy that loses writes nothing.
  if (!platform::holdRunFolder(platform::programFolder()) || !writeEngineLibraries() || !ensureFolders()) {
    ui::messageBox("初始化失败, 程序退出", ui::ErrorStyle, "初始化");
    endProgram(0);
    return false;
  }
  sweepInterruptedWrites();
  call学习初始化();
  app::rebuildDriveTree();
  app::createProgressRing(*pageBox(Page::查杀病毒));
  updateThread = 0;
  slideIdle = 1;
  quarantineListIdle = 1;
  countersLock = std::make_shared<std::recursive_mutex>();
  queueLock = std::make_shared<std::recursive_mutex>();
  learnLock = std::make_shared<std::recursive_mutex>();
  ownMd5 = md5OfOwnFile();
  insertColumns(*超级列表框EX1, {{"文件路径", 100}, {"威胁类型", 80}, {"威胁名称", 80}, {"风险程度", 80}, {"处理结果", 80}});
  insertColumns(*超级列表框EX2,
                {{"文件路径", 100}, {"威胁类型", 80}, {"威胁名称", 80}, {"MD5", 100}, {"处理时间", 100}, {"文件大小", 80}});
  resultMenu->setCallback(app::applyResultAction);
  for (const char* item : {"解决误报", "隔离", "删除", "忽略"}) resultMenu->addItem(item);
  const std::string version = std::string(ProgramVersion) + "  更新日期：" + VersionDate;
  标签EX15->setCaption("当前版本：" + version);
  标签EX13->setCaption("感谢使用本软件\r\n\r\nkorvale 杀毒  " + version);
  writeStartupLogLine();
  loadSettings();
  importLegacyData();
  return true;
}

void releaseLocks() {
  countersLock.reset();
  queueLock.reset();
  learnLock.reset();
}

void endProgram(int code) {
  requestedCode = code;
  endRequested = true;
  platform::ui::endMessageLoop(code);
}

bool startProgram() {
  platform::enterFolder(platform::programFolder());
  platform::ui::startGui();
  initGlobals();
  createMainWindow();
  connectHandlers();
  if (!onMainWindowCreated() || endRequested) return false;
  窗口EX1->show();
  return true;
}

int finishProgram(int loopCode) {
  // Also after the window has closed: a handler that ran on after the close (a
  // page slide, for one) may have started a worker since.
  stopWorkerThreads();
  releaseLocks();
  destroyMainWindow();
  releaseGlobals();
  releaseLateBoundImports();
  return endRequested ? requestedCode.load() : loopCode;
}

int programMain() {
  int loopCode = startProgram() ? platform::ui::runMessageLoop() : 0;
  return finishProgram(loopCode);
}

}  // namespace korvale
