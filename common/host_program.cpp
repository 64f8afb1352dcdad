/*
 * Looks each host export up once, on first use, and keeps the pointer in a static; a missing one
 * stays null and is skipped.
 */
#include "common/host_program.h"

#include "platform/dynamic_library.h"

namespace korvale::engine {

bool dispatchWindowMessages() {
  using Dispatch = void();
  static Dispatch* const dispatch =
      reinterpret_cast<Dispatch*>(platform::programSymbol("dispatchPendingWindowMessages"));
  if (dispatch) dispatch();
  return !hostAsksCallToEnd();
}

bool hostAsksCallToEnd() {
  using Asks = int();
  static Asks* const asks = reinterpret_cast<Asks*>(platform::programSymbol("hostAsksCallToEnd"));
  return asks && asks() != 0;
}

}  // namespace korvale::engine
