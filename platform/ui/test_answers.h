#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Lets tests answer the program's questions: while answering is on, message
// boxes, pop-up menus, file dialogs and folder pickers show nothing and take
// their answers from these queues, and every one of them is recorded.
namespace korvale::platform::ui::testing {

struct Prompt {
  std::string kind;  // "box", "system box", "menu", "open file", "pick folder"
  std::string text;  // the box's text, the dialog's title or prompt
  std::string title;
  int style = 0;
  std::string checkText;  // the extra check box's text, or the dialog's filter
};

void answerPrompts(bool on);
// The answer of the next message box (1, -1, …) or pop-up menu (item number, 0 for none).
void queueAnswer(int answer);
// The path of the next file dialog or folder picker ("" cancels).
void queuePath(const std::string& path);
std::vector<Prompt> prompts();
void clearPrompts();
// Called with every prompt as it is asked (for example to pass it out of a child process).
void onPrompt(std::function<void(const Prompt&)> observer);

}  // namespace korvale::platform::ui::testing

namespace korvale::platform::ui::detail {
// While answering is on: records the prompt and answers the next queued value
// (0 or "" when none is queued). Nothing while answering is off.
std::optional<int> answerFor(const testing::Prompt& prompt);
std::optional<std::string> pathFor(const testing::Prompt& prompt);
}  // namespace korvale::platform::ui::detail
