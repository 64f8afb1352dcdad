#pragma once

#include <map>
#include <string>

#include "platform/ui/control.h"

// The program's window for the tests of the tools page, started once by the
// test program's main in its own run directory, with $HOME (and so the
// desktop folder) inside that directory and every question answered by the test.
namespace korvale::test {

std::string inRun(const std::string& name);
std::string defFolder();
std::string desktop();

// Presses a button as the user would; a disabled button does nothing.
void click(platform::ui::Control* button);

// Removes everything from "Def" and lets the learning engine read the empty stores.
void emptyDefinitions();
// Every entry of "Def" with its content.
std::map<std::string, std::string> defContent();
// The total size of the twelve malicious (or clean) store files.
std::size_t blackStoreBytes();
std::size_t whiteStoreBytes();

// The start-up of the program, with the environment the tests rely on set first.
void prepareEnvironment();

}  // namespace korvale::test
