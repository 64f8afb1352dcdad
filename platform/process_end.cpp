/*
 * _exit skips atexit handlers and stdio flushing, and ends the process directly.
 */
#include "platform/process_end.h"

#include <unistd.h>

namespace korvale::platform {

void endProcessNow(int code) { _exit(code); }

}  // namespace korvale::platform
