/*
 * Loads an engine library from the program folder and looks up its exports, reporting a failed
 * load or a missing export as a test failure without stopping the test.
 */
#include "tests/support/engine_library.h"

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "platform/run_directory.h"

namespace korvale::test {

EngineLibrary::EngineLibrary(const std::string& fileName)
    : handle_(platform::openLibrary(platform::programFolder() + "/" + fileName)) {
  if (!handle_) ADD_FAILURE() << "cannot load " << fileName;
}

EngineLibrary::~EngineLibrary() { platform::closeLibrary(handle_); }

void* EngineLibrary::symbol(const char* exportName) const {
  void* found = platform::librarySymbol(handle_, exportName);
  // Null is returned after the failure is recorded, so bind gives a null function pointer.
  if (!found) ADD_FAILURE() << "no export " << exportName;
  return found;
}

}  // namespace korvale::test
