/*
 * Runs one MD5 computation through the platform provider: begin acquires a context and a hash
 * object, addData feeds bytes into it, and finish reads the digest, writes it as lower-case hex
 * and releases both. A zero handle means none is held.
 */
#include "engines/hash/md5_hasher.h"

#include <algorithm>
#include <iterator>

namespace korvale::pellix {

namespace provider = platform::md5provider;

Md5Hasher::Md5Hasher(const Md5Hasher& other) : digestLength_(other.digestLength_) {
  std::copy(std::begin(other.digest_), std::end(other.digest_), std::begin(digest_));
  // A context is acquired only when there is a hash to duplicate; when the other holds no hash,
  // hash_ stays zero.
  if (other.hash_ == 0 || !provider::acquireContext(&provider_)) return;
  if (provider::duplicateHash(other.hash_, provider_, &hash_)) return;
  // Duplication failed, so the context is released and zeroed, and the destructor leaves it alone.
  provider::releaseContext(provider_);
  provider_ = 0;
}

Md5Hasher::~Md5Hasher() {
  if (hash_ != 0) provider::destroyHash(hash_);
  if (provider_ != 0) provider::releaseContext(provider_);
}

bool Md5Hasher::begin() {
  if (!provider::acquireContext(&provider_)) return false;
  if (provider::createHash(provider_, &hash_)) return true;
  provider::releaseContext(provider_);
  provider_ = 0;
  return false;
}

bool Md5Hasher::addData(const std::uint8_t* bytes, std::uint32_t length) {
  if (hash_ == 0) return false;
  return provider::hashData(hash_, bytes, length);
}

std::optional<std::string> Md5Hasher::finish() {
  if (hash_ == 0 || provider_ == 0) return std::nullopt;
  std::optional<std::string> text;
  if (provider::getHashValue(hash_, digest_, &digestLength_)) {
    text.emplace(2 * digestLength_, '\0');
    // Each byte gives two characters, high nibble first, so 0x3a becomes "3a".
    for (std::uint32_t i = 0; i < digestLength_; ++i) {
      (*text)[2 * i] = alphabet_[digest_[i] >> 4];
      (*text)[2 * i + 1] = alphabet_[digest_[i] & 15];
    }
  }
  // Both handles are released even when no value was read, so a later addData or finish fails.
  provider::destroyHash(hash_);
  hash_ = 0;
  provider::releaseContext(provider_);
  provider_ = 0;
  return text;
}

}  // namespace korvale::pellix
