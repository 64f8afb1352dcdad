#pragma once

namespace korvale::app {

// GUI thread, once the main window's controls exist: connects the bundle and
// learning buttons of the tools page to their handlers, and lets a closing
// window end a learning walk.
void connectToolHandlers();

}  // namespace korvale::app
