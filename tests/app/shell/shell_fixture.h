#pragma once

#include <string>

namespace korvale::test {

// Whether the program's start-up ran to its message loop for these tests; it
// fails when the program does not carry all three engine libraries.
bool programStarted();

// The path of the built library whose file name is `dll`, or "" when not built.
std::string builtEngine(const std::string& dll);

}  // namespace korvale::test
