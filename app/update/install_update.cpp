#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/update/program_end.h"
#include "app/update/update_description.h"
#include "app/update/update_folder.h"
#include "app/update/update_page.h"
#include "app/update/update_script.h"
#include "platform/detached_process.h"
#include "platform/executable_file.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/update_transfer.h"
#include "platform/zip_archive.h"

namespace korvale::app {

namespace {

void installFailed(const std::string& status) {
  标签EX14->setCaption(status);
  进度条EX1->setValue(100);
  updateThread = 0;
}

platform::Fetch fetchArchive() {
  std::optional<std::string> folder = updateFolder();
  if (!folder) return platform::Fetch::Failed;
  std::string name = describedArchiveName(*folder + "/" + DescriptionFileName);
  return platform::fetchFtpFile(name, *folder + "/tw_update.zip", LargestArchive);
}

// The unpacked "TW_korvale.exe" must run here, or the restart would leave the
// user with a program that no longer starts; it takes the mode of the file it
// replaces.
bool unpackNewProgram() {
  std::optional<std::string> folder = updateFolder();
  if (!folder) return false;
  std::string newProgram = *folder + "/tw_update/TW_korvale.exe";
  return platform::unpackZipArchive(*folder + "/tw_update.zip", *folder + "/tw_update",
                                    {LargestUnpacking, KeptFreePercent}) &&
         platform::isExecutableForThisMachine(newProgram) &&
         platform::takeFileMode(newProgram, platform::programFile());
}

bool startUpdateScript() {
  std::optional<std::string> folder = updateFolder();
  if (!folder || updateStopped) return false;
  std::string programFile = platform::programFile();
  std::string programName = programFile.substr(programFile.rfind('/') + 1);
  std::string script = *folder + "/update.bat";
  return platform::replaceFile(script, updateScript(*folder, platform::programFolder(), programName)) &&
         platform::startDetached("/bin/sh", {script});
}

}  // namespace

void installUpdate() {
  标签EX14->setCaption("正在下载更新...");
  进度条EX1->setValue(10);
  platform::Fetch archive = fetchArchive();
  if (archive == platform::Fetch::Failed) return installFailed("更新下载失败");
  标签EX14->setCaption("正在安装更新...");
  if (archive == platform::Fetch::TooLong || !unpackNewProgram() || !startUpdateScript())
    return installFailed("更新安装失败");
  endTheProgram(0);
}

}  // namespace korvale::app
