#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvale::pellix {

// The library's own MD5 (RFC 1321), used where the whole file is in memory.
class Md5 {
 public:
  Md5();
  void update(const void* data, std::size_t length);
  // The 16-byte digest; the object is spent afterwards.
  void final(std::uint8_t digest[16]);

 private:
  void block(const std::uint8_t* p);
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;
  std::uint8_t buffer_[64];
};

// 32 lower-case hexadecimal characters, high nibble first.
std::string hexDigest(const std::uint8_t* digest, std::size_t length);

std::string md5Text(const void* data, std::size_t length);

}  // namespace korvale::pellix
