#pragma once

// Bytes for the learning engine to read: files whose windows sit only where a
// benchmark puts its probes, and stores filled with windows.
#include <cstddef>
#include <random>
#include <string>

namespace korvale::bench {

// Random bytes of which none is a slot's probe byte, so a file made of them
// has windows only where probes are placed into it.
std::string probeFreeBytes(std::size_t count, std::mt19937& random);

// A store file of the slot (0 to 11): `windows` random 14-byte windows, each
// ending in the slot's probe byte.
std::string randomStore(std::size_t slot, std::size_t windows, std::mt19937& random);

}  // namespace korvale::bench
