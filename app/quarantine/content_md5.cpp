/*
 * Computes an MD5 digest through the platform provider's handles and writes it as 32 lowercase hex
 * digits, two per digest byte. A context and then a hash handle are acquired, the bytes are fed in
 * pieces, the value is read, and the handles are released in reverse order whether or not a step
 * failed.
 */
#include "app/quarantine/content_md5.h"

#include <algorithm>
#include <cstdint>

#include "platform/md5_provider.h"

namespace korvale::quarantine {

namespace md5 = platform::md5provider;

namespace {

// The provider takes at most 2^32 - 1 bytes per call.
constexpr std::size_t MaxPiece = 0x40000000;

bool hashAll(md5::HashHandle hash, std::string_view bytes) {
  // Each call takes at most 2^30 bytes, so 2^31 + 5 bytes go in three calls of 2^30, 2^30 and 5
  // bytes; empty input makes no call.
  for (std::size_t at = 0; at < bytes.size(); at += MaxPiece) {
    std::size_t piece = std::min(MaxPiece, bytes.size() - at);
    if (!md5::hashData(hash, reinterpret_cast<const std::uint8_t*>(bytes.data() + at),
                       static_cast<std::uint32_t>(piece)))
      return false;
  }
  return true;
}

}  // namespace

std::optional<Md5Text> contentMd5(std::string_view bytes) {
  md5::ProviderHandle provider = 0;
  md5::HashHandle hash = 0;
  std::uint8_t digest[16];
  std::uint32_t length = sizeof digest;
  // The && chain stops at the first step that fails, and a handle that is still 0 is not released
  // below.
  bool ok = md5::acquireContext(&provider) && md5::createHash(provider, &hash) && hashAll(hash, bytes) &&
            md5::getHashValue(hash, digest, &length) && length == sizeof digest;
  if (hash != 0) md5::destroyHash(hash);
  if (provider != 0) md5::releaseContext(provider);
  if (!ok) return std::nullopt;
  static constexpr char hexDigits[] = "0123456789abcdef";
  Md5Text text;
  // The high nibble comes first, so byte 0xa7 gives "a" then "7".
  for (std::uint8_t byte : digest) {
    text.push_back(hexDigits[byte >> 4]);
    text.push_back(hexDigits[byte & 15]);
  }
  return text;
}

}  // namespace korvale::quarantine
