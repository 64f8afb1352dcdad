#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engines/learning/slot_table.h"

namespace korvale::orvund {

inline constexpr std::size_t FeatureWindowSize = 14;

// The 13 bytes before a probe's first byte, followed by that byte.
using FeatureWindow = std::array<std::uint8_t, FeatureWindowSize>;

// What one file gives: at most one FeatureWindow per slot.
using FileFeatures = std::array<std::optional<FeatureWindow>, SlotCount>;

}  // namespace korvale::orvund
