// The exports of the self-learning library and its load and unload routines.
#include <cstdint>

#include "common/engine_frame.h"
#include "common/export.h"
#include "common/result_slot.h"
#include "common/texts.h"
#include "engines/learning/learning_engine.h"
#include "engines/learning/learning_stores.h"

namespace {

__attribute__((constructor)) void onLoad() {
  korvale::engine::enterRunDirectory();
  korvale::orvund::loadStores();
}

// Unloading writes nothing: the files keep what the last save wrote.
__attribute__((destructor)) void onUnload() { korvale::orvund::releaseStores(); }

}  // namespace

KORVALE_EXPORT std::int32_t 取特征数量() noexcept {
  return korvale::guardedExport<std::int32_t>(-1, [] { return korvale::orvund::featureCount(); });
}

KORVALE_EXPORT void 学习初始化() noexcept {
  korvale::guardedExport([] { korvale::orvund::loadStores(); });
}

// A body that cannot finish (no memory, for one) fails as an unreadable file does.
KORVALE_EXPORT std::int32_t 学习引擎(const char* path, std::int32_t mode, std::int32_t flag) noexcept {
  return korvale::guardedExport<std::int32_t>(mode == korvale::ScoreFile ? 0 : -1, [path, mode, flag] {
    return korvale::orvund::learnEngine(korvale::argumentText(path), mode, flag);
  });
}
