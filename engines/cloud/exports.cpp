// The export of the cloud-lookup library and its load and unload routines.
#include "common/engine_frame.h"
#include "common/export.h"
#include "common/result_slot.h"
#include "engines/cloud/cloud_verdict.h"
#include "engines/cloud/service_host.h"

namespace {

korvale::ResultSlot verdictSlot;

__attribute__((constructor)) void onLoad() {
  korvale::engine::enterRunDirectory();
  korvale::quilmer::loadServiceHost();
}

__attribute__((destructor)) void onUnload() { verdictSlot.release(); }

}  // namespace

KORVALE_EXPORT const char* 查杀病毒(const char* md5) {
  return korvale::storeResult(verdictSlot, korvale::quilmer::queryCloudVerdict(korvale::argumentText(md5)));
}
