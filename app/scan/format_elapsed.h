#pragma once

#include <cstdint>
#include <string>

namespace korvale::app {

// Whole seconds as "hh:mm:ss"; hours are not wrapped at 24 and may have more digits.
std::string formatElapsed(std::int32_t seconds);

}  // namespace korvale::app
