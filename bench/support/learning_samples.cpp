/*
 * Makes the learning engine's test bytes from the caller's generator, so one seed always gives the
 * same bytes.
 */
#include "bench/support/learning_samples.h"

#include "engines/learning/slot_table.h"

namespace korvale::bench {

namespace {

bool isProbeByte(unsigned char byte) {
  for (std::size_t slot = 0; slot < orvund::SlotCount; ++slot)
    if (orvund::probeEndByte(slot) == byte) return true;
  return false;
}

}  // namespace

std::string probeFreeBytes(std::size_t count, std::mt19937& random) {
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    unsigned char byte;
    // Redraws until the low byte of a draw is no slot's probe byte.
    do byte = static_cast<unsigned char>(random());
    while (isProbeByte(byte));
    c = static_cast<char>(byte);
  }
  return bytes;
}

std::string randomStore(std::size_t slot, std::size_t windows, std::mt19937& random) {
  std::string store(windows * 14, '\0');
  for (std::size_t at = 0; at < store.size(); ++at)
    store[at] = at % 14 == 13 ? static_cast<char>(orvund::probeEndByte(slot)) : static_cast<char>(random());
  return store;
}

}  // namespace korvale::bench
