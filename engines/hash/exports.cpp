// The exports of the file-hash library and its load routine.
#include "common/engine_frame.h"
#include "common/export.h"
#include "common/result_slot.h"
#include "common/texts.h"
#include "engines/hash/hash_file.h"

namespace {

// Released at unload by their destructors, which run once also when the process exits.
korvale::ResultSlot openedSlot, readInSlot, autoSlot;

__attribute__((constructor)) void onLoad() { korvale::engine::enterRunDirectory(); }

// A digest that could not be made (no memory for the file, for one) is that of no data.
template <typename Hash>
const char* hashed(korvale::ResultSlot& slot, const char* path, Hash hash) noexcept {
  return korvale::storeGuarded(slot, korvale::EmptyDataMd5, [path, hash] { return hash(korvale::argumentText(path)); });
}

}  // namespace

KORVALE_EXPORT const char* 打开型_取文件MD5(const char* path) noexcept {
  return hashed(openedSlot, path, korvale::pellix::hashFileStreamed);
}

KORVALE_EXPORT const char* 读入型_取文件MD5(const char* path) noexcept {
  return hashed(readInSlot, path, korvale::pellix::hashFileWhole);
}

KORVALE_EXPORT const char* 自动型_取文件MD5(const char* path) noexcept {
  return hashed(autoSlot, path, korvale::pellix::hashFileAuto);
}
