/*
 * Keeps the host's folder in a function-local string and changes into it; runDirectory gives an
 * empty string until enterRunDirectory has run.
 */
#include "common/engine_frame.h"

#include "platform/run_directory.h"

namespace korvale::engine {

namespace {
std::string& folder() {
  static std::string value;
  return value;
}
}  // namespace

void enterRunDirectory() {
  folder() = platform::programFolder();
  platform::enterFolder(folder());
}

const std::string& runDirectory() { return folder(); }

}  // namespace korvale::engine
