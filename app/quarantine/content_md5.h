#pragma once

#include <optional>
#include <string_view>

#include "common/texts.h"

namespace korvale::quarantine {

// The Md5Text of bytes already in memory, through the system's cryptographic
// provider; nothing when the provider fails.
std::optional<Md5Text> contentMd5(std::string_view bytes);

}  // namespace korvale::quarantine
