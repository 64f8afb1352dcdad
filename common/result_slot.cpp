/*
 * A made text is copied, with its terminating null, into an array that the slot then owns; a
 * constant or null text is stored unowned.
 */
#include "common/result_slot.h"

#include <cstring>

namespace korvale {

void ResultSlot::release() {
  if (owned_) delete[] text_;
  text_ = nullptr;
  owned_ = false;
}

const char* storeResult(ResultSlot& slot, TextResult result) {
  char* text = const_cast<char*>(result.constant_);
  bool owned = false;
  if (result.isMade_) {
    text = new char[result.made_.size() + 1];
    std::memcpy(text, result.made_.c_str(), result.made_.size() + 1);
    owned = true;
  }
  slot.release();
  slot.text_ = text;
  slot.owned_ = owned;
  return text;
}

}  // namespace korvale
