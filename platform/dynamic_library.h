#pragma once

#include <string>

namespace korvale::platform {

// A loaded shared library; null when loading failed.
using LibraryHandle = void*;

LibraryHandle openLibrary(const std::string& path);
void* librarySymbol(LibraryHandle library, const char* name);
void closeLibrary(LibraryHandle library);

// A function that the running program itself exports, or null when it has none.
void* programSymbol(const char* name);

}  // namespace korvale::platform
