#include "app/definitions/learning_commands.h"

#include <string>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/wait_pumping.h"
#include "common/texts.h"
#include "platform/file_io.h"
#include "platform/folder_walk.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

const LearnCommand WhiteFileCommand = {"选择待学习的白文件或文件夹", "学习白文件：", LearnClean, 0,
                                       "学习白文件", "学习成功", "学习失败"};
const LearnCommand BlackFileCommand = {"选择待学习的黑文件或文件夹", "学习黑文件：", LearnMalicious, 0,
                                       "学习黑文件", "学习成功", "学习失败"};
const LearnCommand UnlearnCommand = {"选择待反学习的文件或文件夹", "反学习文件：", UnlearnFile, 1,
                                     "反学习文件", "反学习成功", "反学习失败"};

namespace {

// GUI thread only. Set when the window closes during a command: the walk
// dispatches messages in its pauses and the engine while it reads a large
// file, so the close can happen inside a walk or the learn of a single file.
bool walkToEnd = false;

void setBusy(bool busy) {
  for (ui::SuperButton* button : {超级按钮EX12, 超级按钮EX13, 超级按钮EX14}) button->setDisabled(busy);
  标签EX19->setVisible(busy);
}

// The label shows the full path; the engine gets one it can open, which for a
// file deeper than the system's path limit goes through the walk's folder handle.
void learnFile(const LearnCommand& command, const std::string& path, const std::string& openablePath) {
  标签EX19->setCaption(command.labelPrefix + path);
  call学习引擎(openablePath, command.mode, command.flag);
}

void learnFolder(const LearnCommand& command, const std::string& folder) {
  platform::walkFolderTree(
      folder,
      [&](const platform::WalkedFile& file) {
        learnFile(command, file.path, file.openablePath);
        waitPumping(10, Milliseconds);
        return !walkToEnd;
      },
      [] { return !walkToEnd; });
}

}  // namespace

void learnFromFolder(const LearnCommand& command) {
  std::string path = platform::ui::pickFolder(command.pickerPrompt, true);
  if (path.empty()) return;
  if (!platform::pathExists(path)) {
    platform::ui::messageBox(command.failureText, platform::ui::ErrorStyle, command.boxTitle);
    return;
  }
  setBusy(true);
  walkToEnd = false;
  if (platform::isDirectory(path)) learnFolder(command, path);
  else learnFile(command, path, path);
  setBusy(false);
  // After a close the program is ending: no box.
  if (!walkToEnd) platform::ui::messageBox(command.successText, platform::ui::InformationStyle, command.boxTitle);
}

void endLearningWalk() { walkToEnd = true; }

}  // namespace korvale::app
