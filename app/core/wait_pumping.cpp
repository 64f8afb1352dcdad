#include "app/core/wait_pumping.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "app/core/engine_call.h"
#include "platform/ui/gui_thread.h"

namespace korvale {

void waitPumping(std::int32_t count, std::int32_t unit) {
  // Microseconds per unit; the product is taken in floating point and capped,
  // so a huge count waits very long instead of overflowing into no wait.
  double perUnit = unit == Microseconds ? 1.0
                   : unit == Seconds    ? 1e6
                   : unit == Minutes    ? 6e7
                   : unit == Hours      ? 3.6e9
                   : unit == Days       ? 8.64e10
                                        : 1e3;
  double total = std::max(0.0, static_cast<double>(count) * perUnit);
  constexpr double longest = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
  platform::ui::pumpFor(std::chrono::microseconds(static_cast<std::int64_t>(std::min(total, longest))));
}

}  // namespace korvale

extern "C" void dispatchPendingWindowMessages() {
  korvale::platform::ui::dispatchPendingMessages();
  korvale::betweenPieces();
}

extern "C" int hostAsksCallToEnd() { return korvale::innermostCallShouldEnd() ? 1 : 0; }
