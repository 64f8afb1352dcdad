// The export of the cloud-lookup library and its load routine.
#include "common/engine_frame.h"
#include "common/export.h"
#include "common/result_slot.h"
#include "common/texts.h"
#include "engines/cloud/cloud_verdict.h"
#include "engines/cloud/service_host.h"

namespace {

// Released at unload by its destructor, which runs once also when the process exits.
korvale::ResultSlot verdictSlot;

__attribute__((constructor)) void onLoad() {
  korvale::engine::enterRunDirectory();
  korvale::quilmer::loadServiceHost();
}

}  // namespace

KORVALE_EXPORT const char* 查杀病毒(const char* md5) noexcept {
  return korvale::storeGuarded(verdictSlot, korvale::SafeVerdict, [md5] {
    return korvale::quilmer::queryCloudVerdict(korvale::argumentText(md5));
  });
}
