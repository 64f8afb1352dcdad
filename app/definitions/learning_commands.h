#pragma once

#include <cstdint>

// The three learning commands of the tools page: one routine, three rows.
namespace korvale::app {

struct LearnCommand {
  const char* pickerPrompt;
  const char* labelPrefix;
  std::int32_t mode;  // the LearnMode given to 学习引擎
  std::int32_t flag;
  const char* boxTitle;
  const char* successText;
  const char* failureText;
};

extern const LearnCommand WhiteFileCommand;  // "白文件学习"
extern const LearnCommand BlackFileCommand;  // "黑文件学习"
extern const LearnCommand UnlearnCommand;    // "反学习文件"

// The click handler of each learning button, on the GUI thread: one picked
// file, or every file of a picked folder and the folders below it, goes to the
// learning engine with the row's mode and flag, with a 10 ms pause after each
// file of a folder during which the window keeps working.
void learnFromFolder(const LearnCommand& command);

// Called when the main window closes: a walk in progress ends at its next pause.
void endLearningWalk();

}  // namespace korvale::app
