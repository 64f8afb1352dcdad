#pragma once

#include <string>

namespace korvale::test {

// Whether this test program carries all three engine libraries, so the whole
// start-up can run (the program ends at its first call into a missing one).
bool carriesAllEngines();

// Whether the program was started (start-up up to its message loop) for these
// tests; without every engine only the main window was made.
bool programStarted();

// The path of the built library whose file name is `dll`, or "" when not built.
std::string builtEngine(const std::string& dll);

}  // namespace korvale::test
