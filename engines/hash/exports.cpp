// The exports of the file-hash library and its load routine.
#include "common/engine_frame.h"
#include "common/export.h"
#include "common/result_slot.h"
#include "engines/hash/hash_file.h"

namespace {

// Released at unload by their destructors, which run once also when the process exits.
korvale::ResultSlot openedSlot, readInSlot, autoSlot;

__attribute__((constructor)) void onLoad() { korvale::engine::enterRunDirectory(); }

}  // namespace

KORVALE_EXPORT const char* 打开型_取文件MD5(const char* path) {
  return korvale::storeResult(openedSlot, korvale::pellix::hashFileStreamed(korvale::argumentText(path)));
}

KORVALE_EXPORT const char* 读入型_取文件MD5(const char* path) {
  return korvale::storeResult(readInSlot, korvale::pellix::hashFileWhole(korvale::argumentText(path)));
}

KORVALE_EXPORT const char* 自动型_取文件MD5(const char* path) {
  return korvale::storeResult(autoSlot, korvale::pellix::hashFileAuto(korvale::argumentText(path)));
}
