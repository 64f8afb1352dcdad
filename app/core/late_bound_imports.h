#pragma once

#include <cstdint>
#include <string>

#include "app/core/engine_call.h"

// The table through which the program binds the engine exports: each entry
// names a library file and an export, is bound by name at its first call and
// keeps its library loaded until the end of the run. A library or export that
// cannot be found ends the program (the "运行时出错!" box, exit code -1).
// Every call is made on the GUI thread. A call that reads a file for a scan is
// given that scan's read: it holds while the scan is paused and is cut once
// the scan is stopped. A cloud lookup made for a scan is given the scan's read
// too: it begins only once the scan is not paused, and is cut once the scan is
// stopped. Every other call goes on until the program ends.
namespace korvale {

// The entries of the table, one per engine export.
enum LateBoundEntry : int {
  Entry取特征数量,
  Entry学习引擎,
  Entry打开型_取文件MD5,
  Entry查杀病毒,
  Entry学习初始化,
  LateBoundEntryCount,
};

std::int32_t call取特征数量();
std::int32_t call学习引擎(const std::string& path, std::int32_t mode, std::int32_t flag, ScanRead* read = nullptr);
std::string call打开型_取文件MD5(const std::string& path, ScanRead* read = nullptr);
std::string call查杀病毒(const std::string& md5, ScanRead* read = nullptr);
void call学习初始化();

// The fatal box's text for a missing library or export.
std::string bindingErrorText(const std::string& library, const std::string& exportName);

// Frees the library of every bound entry (once per entry) and forgets the bindings.
void releaseLateBoundImports();

}  // namespace korvale
