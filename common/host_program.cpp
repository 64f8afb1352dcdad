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
  using Ending = int();
  static Ending* const ending = reinterpret_cast<Ending*>(platform::programSymbol("hostAsksCallToEnd"));
  return ending && ending() != 0;
}

}  // namespace korvale::engine
