#pragma once

#include <string>

namespace korvale {

// What an export's body hands back for a text result: nothing (the null text),
// one of the library's constant texts, or a text it made.
class TextResult {
 public:
  static TextResult none() { return TextResult(nullptr, {}); }
  static TextResult constant(const char* text) { return TextResult(text, {}); }
  static TextResult made(std::string text) { return TextResult(nullptr, std::move(text), true); }

 private:
  TextResult(const char* constant, std::string made, bool isMade = false)
      : constant_(constant), made_(std::move(made)), isMade_(isMade) {}
  const char* constant_;
  std::string made_;
  bool isMade_;
  friend const char* storeResult(class ResultSlot&, TextResult);
};

// The one module-wide result of a text export. The caller may use the returned
// pointer until the same export is called again or the library unloads.
class ResultSlot {
 public:
  ResultSlot() = default;
  ResultSlot(const ResultSlot&) = delete;
  ResultSlot& operator=(const ResultSlot&) = delete;
  ~ResultSlot() { release(); }

  // Releases an allocated text; constants are never released.
  void release();
  const char* text() const { return text_; }

 private:
  char* text_ = nullptr;
  bool owned_ = false;
  friend const char* storeResult(ResultSlot&, TextResult);
};

// Stores a body's result in the slot and returns it. The new text is made
// before the old one is released, so a nested call of the same export inside
// the body leaves nothing dangling.
const char* storeResult(ResultSlot& slot, TextResult result);

// The wrapper of a text export: runs `body` (which makes a TextResult) and
// stores its result. No exception leaves it: one that would (an allocation
// failure, a fault in a routine the body calls back) stores the export's
// constant `failure` text instead, which needs no allocation.
template <typename Body>
const char* storeGuarded(ResultSlot& slot, const char* failure, Body body) noexcept {
  try {
    return storeResult(slot, body());
  } catch (...) {
    return storeResult(slot, TextResult::constant(failure));
  }
}

// A text argument as the body sees it: its own copy, null being the empty text.
inline std::string argumentText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace korvale
