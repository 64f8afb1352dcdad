#pragma once

#include <chrono>
#include <functional>

#include "platform/ui/gui_thread.h"

namespace korvale::test {

// Keeps dispatching window messages until `done` holds; false after `limit`.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::ui::pumpFor(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace korvale::test
