/*
 * Binds each engine export from a library in the program's folder on its first call. Each wrapper
 * copies the text result into an owned string, and a null result becomes empty. A missing library
 * or export writes a message to stderr and ends the process with status -1.
 */
#include "app/scan/scan_engines.h"

#include <cstdlib>
#include <cstdio>

#include "platform/dynamic_library.h"
#include "platform/run_directory.h"

namespace korvale::app {

namespace {

void* bind(const char* library, const char* name) {
  // The folder is looked up once, on the first bind.
  static std::string folder = platform::programFolder();
  platform::LibraryHandle handle = platform::openLibrary(folder + "/" + library);
  void* symbol = handle ? platform::librarySymbol(handle, name) : nullptr;
  if (!symbol) {
    std::fprintf(stderr, "无法找到指定DLL库文件“%s”中的输出命令“%s”\n", library, name);
    std::exit(-1);
  }
  return symbol;
}

}  // namespace

Md5Text fileMd5(const std::string& path) {
  using Fn = const char* (*)(const char*);
  static Fn fn = reinterpret_cast<Fn>(bind("Pellix.dll", "打开型_取文件MD5"));
  const char* result = fn(path.c_str());
  return result ? result : "";
}

VerdictText cloudLookup(const Md5Text& md5) {
  using Fn = const char* (*)(const char*);
  static Fn fn = reinterpret_cast<Fn>(bind("Quilmer.dll", "查杀病毒"));
  const char* result = fn(md5.c_str());
  return result ? result : "";
}

std::int32_t learningEngine(const std::string& path, std::int32_t mode, std::int32_t flag) {
  using Fn = std::int32_t (*)(const char*, std::int32_t, std::int32_t);
  static Fn fn = reinterpret_cast<Fn>(bind("Orvund.dll", "学习引擎"));
  return fn(path.c_str(), mode, flag);
}

const Md5Text& ownMd5() {
  // Computed on the first call and reused after that.
  static Md5Text md5 = fileMd5(platform::programFile());
  return md5;
}

}  // namespace korvale::app
