#include "app/core/late_bound_imports.h"

#include <array>
#include <cstdlib>

#include "platform/dynamic_library.h"
#include "platform/library_lock.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale {
namespace {

struct ImportEntry {
  const char* library = "";
  const char* exportName = "";
  void* entryPoint = nullptr;
  platform::LibraryHandle module = nullptr;
  std::string lockedPath;
};

std::array<ImportEntry, LateBoundEntryCount> LateBoundImports = [] {
  std::array<ImportEntry, LateBoundEntryCount> table{};
  auto set = [&table](LateBoundEntry number, const char* library, const char* exportName) {
    table[number].library = library;
    table[number].exportName = exportName;
  };
  set(Entry取特征数量, "Orvund.dll", "取特征数量");
  set(Entry学习引擎, "Orvund.dll", "学习引擎");
  set(Entry打开型_取文件MD5, "Pellix.dll", "打开型_取文件MD5");
  set(Entry查杀病毒, "Quilmer.dll", "查杀病毒");
  set(Entry学习初始化, "Orvund.dll", "学习初始化");
  return table;
}();

[[noreturn]] void bindingFailed(const ImportEntry& entry) {
  platform::ui::fatalErrorBox(bindingErrorText(entry.library, entry.exportName), "错误");
  releaseLateBoundImports();
  std::_Exit(-1);  // no exit clean-up: the program's state may be half made
}

// Binds on the first call. Libraries are loaded from the program's folder only:
// a file of the same name elsewhere on the search path is never taken instead.
void* bound(LateBoundEntry number) {
  ImportEntry& entry = LateBoundImports[number];
  if (entry.entryPoint) return entry.entryPoint;
  std::string path = platform::programFolder() + "/" + entry.library;
  platform::LibraryHandle module = platform::openLibrary(path);
  void* entryPoint = platform::librarySymbol(module, entry.exportName);
  if (!entryPoint) {
    platform::closeLibrary(module);
    bindingFailed(entry);
  }
  // A loaded library is marked in use, so a second copy of the program cannot write over it.
  if (platform::holdInUse(path)) entry.lockedPath = path;
  entry.module = module;
  entry.entryPoint = entryPoint;
  return entryPoint;
}

template <typename Function>
Function* as(LateBoundEntry number) {
  return reinterpret_cast<Function*>(bound(number));
}

// A text result belongs to the library and lasts until the export's next call: copied at once.
std::string copied(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

std::string bindingErrorText(const std::string& library, const std::string& exportName) {
  std::string message = library.empty() ? "无法找到指定DLL库文件中的输出命令“" + exportName + "”"
                                        : "无法找到指定DLL库文件“" + library + "”中的输出命令“" + exportName + "”";
  return "运行时出错!\r\n\r\n错误信息：" + message + "\r\n";
}

std::int32_t call取特征数量() {
  EngineCall call(nullptr);
  return as<std::int32_t()>(Entry取特征数量)();
}

std::int32_t call学习引擎(const std::string& path, std::int32_t mode, std::int32_t flag, ScanRead* read) {
  EngineCall call(read);
  return as<std::int32_t(const char*, std::int32_t, std::int32_t)>(Entry学习引擎)(path.c_str(), mode, flag);
}

std::string call打开型_取文件MD5(const std::string& path, ScanRead* read) {
  EngineCall call(read);
  return copied(as<const char*(const char*)>(Entry打开型_取文件MD5)(path.c_str()));
}

std::string call查杀病毒(const std::string& md5, ScanRead* read) {
  EngineCall call(read, ScanCall::CloudLookup);
  return copied(as<const char*(const char*)>(Entry查杀病毒)(md5.c_str()));
}

void call学习初始化() {
  EngineCall call(nullptr);
  as<void()>(Entry学习初始化)();
}

void releaseLateBoundImports() {
  for (ImportEntry& entry : LateBoundImports) {
    if (!entry.module) continue;
    platform::closeLibrary(entry.module);
    if (!entry.lockedPath.empty()) platform::releaseInUse(entry.lockedPath);
    entry.module = nullptr;
    entry.entryPoint = nullptr;
    entry.lockedPath.clear();
  }
}

}  // namespace korvale
