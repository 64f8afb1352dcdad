/*
 * Checks the update server for a newer program: it logs into FTP with the account the server's web
 * page names, fetches the description into the update folder, then shows the new version and its
 * changes or a status. One deadline bounds every network step, and every end resets updateThread
 * to 0 so the next showing of the page can check again.
 */
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/update/service_record.h"
#include "app/update/update_description.h"
#include "app/update/update_folder.h"
#include "app/update/update_page.h"
#include "app/update/update_server.h"
#include "platform/update_transfer.h"

namespace korvale::app {

namespace {

constexpr char Agent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

void endCheck(const std::string& status) {
  进度条EX1->setValue(100);
  标签EX14->setCaption(status);
  updateThread = 0;
}

// Logs in with the FTP account that the update page names.
bool logInAsThePageSays(platform::Moment deadline) {
  std::string page = platform::readWebPage("http://" + updateServerAddress() + "/", Agent, deadline);
  UpdateServiceRecord record = serviceRecordOf(page);
  // Fields 2, 1 and 3 of the record go to the login; a shorter record fails without connecting.
  return record.size() >= ServiceRecordFields &&
         platform::connectFtpServer(record[2], updateFtpPort(), record[1], record[3], deadline);
}

// The description fetched into the update folder, or nothing (and no file).
std::optional<std::string> fetchDescription(platform::Moment deadline) {
  std::optional<std::string> folder = updateFolder();
  if (!folder) return std::nullopt;
  std::string file = *folder + "/" + DescriptionFileName;
  if (platform::fetchFtpFile(DescriptionFileName, file, LongestDescription, {deadline}) != platform::Fetch::Done)
    return std::nullopt;
  return file;
}

}  // namespace

void checkForUpdate() {
  platform::Moment deadline = std::chrono::steady_clock::now() + LongestCheck;
  标签EX14->setCaption("正在检查更新...");
  // The install button stays disabled unless a different version is found.
  按钮EX12->setDisabled(true);
  进度条EX1->setValue(10);
  if (!logInAsThePageSays(deadline)) return endCheck("更新检查失败");
  进度条EX1->setValue(25);
  std::optional<std::string> description = fetchDescription(deadline);
  if (!description) return endCheck("更新检查失败");
  进度条EX1->setValue(44);
  // The folder is asked again before the file in it is read.
  if (!updateFolder()) return endCheck("更新检查失败");
  std::string version = describedVersion(*description);
  // Any version text other than the running one counts as new, an older one included.
  if (version == ProgramVersion) return endCheck("当前已是最新");
  编辑框EX1->setCaption(newVersionText(version, describedChanges(*description)));
  标签EX14->setCaption(newVersionStatus(version));
  按钮EX12->setDisabled(false);
  进度条EX1->setValue(100);
  updateThread = 0;
}

}  // namespace korvale::app
