#pragma once

#include <cstdint>
#include <string>

namespace korvale::orvund {

// 学习引擎: learns the file's FeatureWindows as malicious (mode 0) or clean
// (mode 2), scores it (mode 1, flag ≠ 0 for the Deep rule) or unlearns it
// (mode 3, flag 1 cleaning the clean stores too). A file that gives no window
// scores 0 and makes every other mode answer -1; so does any other mode, and
// so does a call that the host asked to end while it read: it changes and
// saves nothing. A learn or unlearn call whose store files cannot all be
// saved answers -1 too: its files stay as they were, and memory as they are.
std::int32_t learnEngine(const std::string& path, std::int32_t mode, std::int32_t flag);

}  // namespace korvale::orvund
