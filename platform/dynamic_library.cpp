#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace korvale::platform {

LibraryHandle openLibrary(const std::string& path) {
  // A bare file name would go to the system search path; the system always
  // names its libraries by their place, so make a relative one explicit.
  std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  return dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(LibraryHandle library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

void closeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

void* programSymbol(const char* name) { return dlsym(RTLD_DEFAULT, name); }

}  // namespace korvale::platform
