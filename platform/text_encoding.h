#pragma once

#include <optional>
#include <string>
#include <string_view>

// The system keeps its texts in UTF-8; the outside services it talks to speak
// GBK. These convert at that border.
namespace korvale::platform {

// GBK bytes as UTF-8. A byte sequence that is not GBK becomes U+FFFD, so the
// result is always valid UTF-8 whatever a peer sent.
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 as GBK bytes; nothing when the text is not valid UTF-8 or holds a
// character that GBK cannot carry.
std::optional<std::string> utf8ToGbk(std::string_view utf8);

}  // namespace korvale::platform
