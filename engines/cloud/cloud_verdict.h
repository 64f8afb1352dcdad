#pragma once

#include <string>

#include "common/result_slot.h"
#include "common/texts.h"

namespace korvale::quilmer {

inline constexpr char ServicePage[] = "/file_health_info.php";

// The verdict of the service on one MD5 (UTF-8): "name|class|level", the safe
// verdict for the MD5 of empty content without asking, and for every failure.
// Once the host program asks the call to end (it has begun to end, or the scan
// that asks was stopped), the safe verdict at once: no lookup starts, and one
// that waits for the service stops.
TextResult queryCloudVerdict(const std::string& md5);

// The verdict that one reply of the service (GBK) gives, in UTF-8.
VerdictText verdictOfReply(const std::string& reply);

}  // namespace korvale::quilmer
