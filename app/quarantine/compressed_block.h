#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::quarantine {

// The middle layer of a quarantine file: the magic 0x033E0F0D and the data's
// length, both 32-bit little-endian, then a zlib stream of the data.
inline constexpr std::uint32_t CompressedBlockMagic = 0x033E0F0Du;

// Stored lengths from here on are refused by the reader, so the writer never makes them.
inline constexpr std::uint64_t CompressedLengthLimit = std::uint64_t{1} << 30;

// The block of `data`; empty on failure.
std::string packCompressedBlock(std::string_view data);

// The data of a block; empty when the block is not acceptable.
std::string unpackCompressedBlock(std::string_view block);

}  // namespace korvale::quarantine
