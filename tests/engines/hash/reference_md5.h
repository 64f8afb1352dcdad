#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace korvale::test {

// The MD5 text of `data` as OpenSSL computes it: what the engine must answer.
inline std::string referenceMd5(std::string_view data) {
  unsigned char digest[16];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

}  // namespace korvale::test
