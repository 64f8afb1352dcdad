#pragma once

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::test {

// The MD5 text of `head` followed by `zeros` zero bytes, as OpenSSL computes
// it: what the engine must answer for a file that holds them, a file with a
// hole among them too, without reading the file back.
inline std::string referenceMd5(std::string_view head, std::uint64_t zeros = 0) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  EVP_DigestUpdate(context, head.data(), head.size());
  static const std::string nothing(1 << 20, '\0');
  for (std::uint64_t left = zeros; left > 0;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, nothing.size()));
    EVP_DigestUpdate(context, nothing.data(), piece);
    left -= piece;
  }
  unsigned char digest[16];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_MD_CTX_free(context);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

}  // namespace korvale::test
