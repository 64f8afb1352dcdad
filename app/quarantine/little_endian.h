#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::quarantine {

inline void appendLittleEndian32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// The 32-bit little-endian number at the start of `bytes` (at least 4 long).
inline std::uint32_t readLittleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

}  // namespace korvale::quarantine
