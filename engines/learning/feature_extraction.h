#pragma once

#include <optional>
#include <string>

#include "engines/learning/feature_window.h"

namespace korvale::orvund {

// Block reads begin after the "MZ" mark and 11 further bytes.
inline constexpr std::int64_t FirstBlockOffset = 13;

// Reads the file front to back in 1024-byte blocks and takes, for each slot,
// the FeatureWindow ending at the first probe in the first block of the slot's
// region that holds one. Nothing when the file cannot be opened, does not
// begin with "MZ" or gives no slot at all, and when the reading stopped because
// the host asked the call to end.
std::optional<FileFeatures> extractFeatures(const std::string& path);

}  // namespace korvale::orvund
