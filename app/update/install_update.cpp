#include <algorithm>
#include <chrono>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/update/installation_record.h"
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

// What a killed installation or script left, or what a failed step made.
// Asked again first: a folder that is no longer this user's own is left as
// it is, since what lies in it now may not be what an installation made.
void removeWhatInstallationsLeft() {
  if (std::optional<std::string> folder = updateFolder()) removeWhatInstallationsMade(*folder);
}

void installFailed(const std::string& status) {
  removeWhatInstallationsLeft();
  标签EX14->setCaption(status);
  进度条EX1->setValue(100);
  updateThread = 0;
}

platform::Fetch fetchArchive() {
  std::optional<std::string> folder = updateFolder();
  if (!folder) return platform::Fetch::Failed;
  std::string name = describedArchiveName(*folder + "/" + DescriptionFileName);
  platform::TransferTime time{std::chrono::steady_clock::now() + ArchiveHeadStart, SlowestArchiveLine};
  std::string archive = *folder + "/tw_update.zip";
  if (!noteMadeByInstallation(*folder, archive)) return platform::Fetch::Failed;
  return platform::fetchFtpFile(name, archive, LargestArchive, time);
}

// Unpacks the archive into `folder`/tw_update; the archive is of no more use
// then, whatever came of it. Nothing when the unpacking failed, which took
// away what it made.
std::optional<platform::Unpacked> unpackArchive(const std::string& folder) {
  platform::Unpacked made;
  bool unpacked = platform::unpackZipArchive(
      folder + "/tw_update.zip", folder + "/tw_update", {LargestUnpacking, KeptFreePercent}, &made,
      [&folder](const std::string& path, bool isFolder) { return noteMadeByInstallation(folder, path, isFolder); });
  platform::removeFile(folder + "/tw_update.zip");
  if (!unpacked) return std::nullopt;
  return made;
}

// The unpacked program must run here, or the restart would leave the user with
// a program that no longer starts; it takes the mode of the file it replaces.
bool runsHere(const std::string& newProgram) {
  return platform::isExecutableForThisMachine(newProgram) &&
         platform::takeFileMode(newProgram, platform::programFile());
}

bool startUpdateScript(const std::string& folder, bool unpackedFolderMade) {
  if (updateStopped) return false;
  std::string programFile = platform::programFile();
  std::string programName = programFile.substr(programFile.rfind('/') + 1);
  std::string script = folder + "/update.bat";
  if (!noteMadeByInstallation(folder, script) ||
      !platform::replaceFile(script, updateScript(folder, platform::programFolder(), programName, unpackedFolderMade)))
    return false;
  if (platform::startDetached("/bin/sh", {script})) return true;
  platform::removeFile(script);
  return false;
}

// Of what the unpacking made, the script needs only the new program: it
// removes that, and the folder tw_update when the unpacking made it, once it
// has copied the program in.
bool installNewProgram() {
  std::optional<std::string> folder = updateFolder();
  if (!folder) return false;
  std::optional<platform::Unpacked> made = unpackArchive(*folder);
  if (!made) return false;
  std::string unpackedFolder = *folder + "/tw_update", newProgram = unpackedFolder + "/TW_korvale.exe";
  if (!runsHere(newProgram)) {
    platform::removeUnpacked(*made);
    return false;
  }
  platform::removeUnpacked(*made, newProgram);
  // Asked again before the script is written there. A folder that is no
  // longer this user's own is left as it is: what lies in it now may not be
  // what the unpacking made.
  if (!updateFolder()) return false;
  bool folderMade = std::find(made->folders.begin(), made->folders.end(), unpackedFolder) != made->folders.end();
  if (startUpdateScript(*folder, folderMade)) return true;
  platform::removeUnpacked(*made);
  return false;
}

}  // namespace

void installUpdate() {
  标签EX14->setCaption("正在下载更新...");
  进度条EX1->setValue(10);
  removeWhatInstallationsLeft();
  platform::Fetch archive = fetchArchive();
  if (archive == platform::Fetch::Failed) return installFailed("更新下载失败");
  标签EX14->setCaption("正在安装更新...");
  if (archive == platform::Fetch::TooLong || !installNewProgram()) return installFailed("更新安装失败");
  endTheProgram(0);
}

}  // namespace korvale::app
