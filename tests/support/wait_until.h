#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korvale::test {

// Waits, without dispatching any window message, until `done` holds, looking
// every millisecond; false when `limit` passes first. For threads that must
// not dispatch and for what another thread or process brings about.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace korvale::test
