/*
 * Gives tests a process-wide switch and queues of answers for the program's prompts. A single
 * Answers instance, guarded by its own mutex, holds the switch, the queued numbers and paths, the
 * prompts asked so far and an observer. Tests fill the queues and read the recorded prompts
 * through the `testing` functions. The prompting code calls answerFor or pathFor, which record the
 * prompt and take the next queued value, or 0 or "" when that queue is empty. While the switch is
 * off, nothing is recorded or answered.
 */
#include "platform/ui/test_answers.h"

#include <deque>
#include <mutex>

namespace korvale::platform::ui {
namespace {

struct Answers {
  std::mutex mutex;
  bool on = false;
  std::deque<int> numbers;
  std::deque<std::string> paths;
  std::vector<testing::Prompt> asked;
  std::function<void(const testing::Prompt&)> observer;
};

Answers& answers() {
  // Built on first use and shared by every thread.
  static Answers instance;
  return instance;
}

// Records the prompt; false when answering is off.
bool record(const testing::Prompt& prompt) {
  // The observer is copied under the lock and called after the lock is released, so an observer
  // that calls prompts() or queueAnswer() does not lock the non-recursive mutex a second time.
  std::function<void(const testing::Prompt&)> observer;
  {
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    if (!a.on) return false;
    a.asked.push_back(prompt);
    observer = a.observer;
  }
  if (observer) observer(prompt);
  return true;
}

}  // namespace

namespace testing {

void answerPrompts(bool on) {
  std::lock_guard lock(answers().mutex);
  answers().on = on;
}

void queueAnswer(int answer) {
  std::lock_guard lock(answers().mutex);
  answers().numbers.push_back(answer);
}

void queuePath(const std::string& path) {
  std::lock_guard lock(answers().mutex);
  answers().paths.push_back(path);
}

std::vector<Prompt> prompts() {
  std::lock_guard lock(answers().mutex);
  return answers().asked;
}

// Queued answers are dropped along with the prompts, so leftovers from one test are not given to
// the next; the switch and the observer stay as they are.
void clearPrompts() {
  std::lock_guard lock(answers().mutex);
  answers().asked.clear();
  answers().numbers.clear();
  answers().paths.clear();
}

void onPrompt(std::function<void(const Prompt&)> observer) {
  std::lock_guard lock(answers().mutex);
  answers().observer = std::move(observer);
}

}  // namespace testing

namespace detail {

std::optional<int> answerFor(const testing::Prompt& prompt) {
  if (!record(prompt)) return std::nullopt;
  auto& a = answers();
  std::lock_guard lock(a.mutex);
  if (a.numbers.empty()) return 0;
  int answer = a.numbers.front();
  a.numbers.pop_front();
  return answer;
}

std::optional<std::string> pathFor(const testing::Prompt& prompt) {
  if (!record(prompt)) return std::nullopt;
  auto& a = answers();
  std::lock_guard lock(a.mutex);
  if (a.paths.empty()) return std::string();
  std::string path = a.paths.front();
  a.paths.pop_front();
  return path;
}

}  // namespace detail
}  // namespace korvale::platform::ui
