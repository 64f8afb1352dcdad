#pragma once

#include <cstdint>
#include <string>

#include "common/texts.h"

// The engine exports the per-file verdict calls, on the GUI thread; text
// results are copied at once.
namespace korvale::app {

Md5Text fileMd5(const std::string& path);                                 // 打开型_取文件MD5
VerdictText cloudLookup(const Md5Text& md5);                              // 查杀病毒
std::int32_t learningEngine(const std::string& path, std::int32_t mode, std::int32_t flag);  // 学习引擎
// The MD5 of the program's own file, as start-up computed it.
const Md5Text& ownMd5();

}  // namespace korvale::app
