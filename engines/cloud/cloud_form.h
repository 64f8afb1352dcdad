#pragma once

#include <string>
#include <string_view>

namespace korvale::quilmer {

// The request body that asks the service about one MD5: a multipart form whose
// field "md5s" carries it, in GBK bytes. 909 bytes around the MD5, so 931 with
// a 32-character one.
std::string cloudForm(std::string_view md5);

}  // namespace korvale::quilmer
