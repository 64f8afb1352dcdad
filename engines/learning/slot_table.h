#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvale::orvund {

// The twelve slots: slot k (1 to 12) sits at index k - 1 of every table here.
inline constexpr std::size_t SlotCount = 12;

// The probe of each slot. A slot's FeatureWindow ends at the first byte of the
// first probe found in the slot's region of a file.
inline constexpr std::array<std::string_view, SlotCount> ProbeTable = {
    "C", "S", "M", "\x8B\xEC", "Z", "B", "P", "D", "H", "E", "F", "G",
};

// Where each slot's region begins, in twelfths of the file after its first 13
// bytes. Slot 4 looks from the first block on; the others are spread over the
// rest of the file in this fixed order.
inline constexpr std::array<std::int64_t, SlotCount> RegionMultiplier = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11};

inline constexpr std::uint8_t probeEndByte(std::size_t slot) {
  return static_cast<std::uint8_t>(ProbeTable[slot].front());
}

}  // namespace korvale::orvund
