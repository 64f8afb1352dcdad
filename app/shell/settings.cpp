#include "app/shell/settings.h"

#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "platform/ini_file.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale {
namespace {

constexpr char Section[] = "Config";
constexpr char On[] = "真";
constexpr char Off[] = "假";

struct Switch {
  const char* key;
  ui::CheckBox* box;
};

std::string settingsFile() { return platform::programFolder() + "/QZV_Config.ini"; }

}  // namespace

void loadSettings() {
  const Switch switches[] = {{"Cloud", 选择框EX1}, {"Learn", 选择框EX2}, {"Deep", 选择框EX3}};
  for (const Switch& s : switches)
    s.box->setChecked(platform::readProfileString(settingsFile(), Section, s.key, On, 10240) == On);
}

void saveSettings() {
  const Switch switches[] = {{"Cloud", 选择框EX1}, {"Learn", 选择框EX2}, {"Deep", 选择框EX3}};
  std::vector<platform::ProfileEntry> entries;
  for (const Switch& s : switches) entries.push_back({s.key, s.box->checked() ? On : Off});
  // All three in one write: a save cut short keeps the old settings whole, never
  // a mix of old and new switches that the user never chose.
  if (platform::writeProfileStrings(settingsFile(), Section, entries))
    ui::messageBox("配置保存成功", ui::InformationStyle, "配置保存");
  else
    ui::messageBox("配置保存失败", ui::ErrorStyle, "配置保存");
}

}  // namespace korvale
