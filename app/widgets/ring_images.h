#pragma once

#include <string_view>

// The two pictures of the progress ring, PNG files built into the program.
namespace korvale::app {

std::string_view ringBackImage();  // 93 x 93: the pale disc with its rim
std::string_view ringFillImage();  // 87 x 87: the green band

}  // namespace korvale::app
