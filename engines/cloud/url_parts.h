#pragma once

#include <string>
#include <string_view>

// The parts of a request URL: an optional "http://", the host with an optional
// ":port", and the object path from the first "/" after the host on.
namespace korvale::quilmer {

// The host in lower case, without the port.
std::string urlHostOf(std::string_view url);
// The number after the host's ":", else 80; 0 when that text holds no number.
int urlPortOf(std::string_view url);
// From the first "/" after the host to the end, query included; "/" when there is none.
std::string urlPathOf(std::string_view url);

}  // namespace korvale::quilmer
