#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/md5_provider.h"

namespace korvale::pellix {

// One MD5 computation through the system's cryptographic provider.
class Md5Hasher {
 public:
  Md5Hasher() = default;
  // A hasher of its own, with a context of its own and a duplicate of the
  // other's hash object: it goes on from the same state independently. When
  // the other holds no hash object, or none can be duplicated, it holds none.
  Md5Hasher(const Md5Hasher& other);
  Md5Hasher& operator=(const Md5Hasher&) = delete;
  ~Md5Hasher();

  // Acquires a provider context and makes an MD5 hash object in it.
  bool begin();
  bool addData(const std::uint8_t* bytes, std::uint32_t length);
  // The digest as hexadecimal text, or nothing when no value could be read.
  // Gives up the hash object and the context either way.
  std::optional<std::string> finish();

 private:
  std::uint8_t digest_[16] = {};
  std::uint32_t digestLength_ = 16;
  static constexpr char alphabet_[] = "0123456789abcdef";
  platform::md5provider::HashHandle hash_ = 0;
  platform::md5provider::ProviderHandle provider_ = 0;
};

}  // namespace korvale::pellix
