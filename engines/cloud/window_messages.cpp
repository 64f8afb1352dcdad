/*
 * Binds the host's dispatch export by name on the first call, then calls it whenever it exists.
 */
#include "engines/cloud/window_messages.h"

#include "platform/dynamic_library.h"

namespace korvale::quilmer {

void dispatchWindowMessages() {
  using Dispatch = void();
  static Dispatch* const dispatch =
      reinterpret_cast<Dispatch*>(platform::programSymbol("dispatchPendingWindowMessages"));
  if (dispatch) dispatch();
}

}  // namespace korvale::quilmer
