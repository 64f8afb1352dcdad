#pragma once

namespace korvale::platform {

// Ends this process with `code` at once, from any thread: no thread is joined
// or waited for, no library unloaded and no exit handler run, so nothing that
// runs at the moment (the GUI thread busy, a worker in a long step) can keep
// the process alive. The system closes its files, which drops their locks.
[[noreturn]] void endProcessNow(int code);

}  // namespace korvale::platform
