#pragma once

#include <string>

namespace korvale::app {

// The per-file verdict: the handler of the hidden label's feedback event, on
// the GUI thread. Skips archives, the program's own file and empty or
// unreadable files; asks the cloud and the learning engine as the settings
// boxes say now; lists and logs a threat. Every file adds exactly 1 to the
// running job's handledInBatch, but for one that arrives after the main window
// has closed, which is dropped. Nothing of a file is read while its job is
// paused; a file whose verdict a stop of its job cut short (its read ended
// before the file's end, or its cloud lookup before the answer or before it
// began) gets none and is not counted as scanned.
void evaluateFile(const std::string& path);

}  // namespace korvale::app
