#include "platform/name_mark.h"

#include <cstdint>
#include <cstdlib>

namespace korvale::platform {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string freshNameMark() {
  // One draw for all six letters (62^6 < 2^64): a draw per letter would cost
  // a system call each, and a batch names many files.
  std::uint64_t draw = 0;
  arc4random_buf(&draw, sizeof draw);
  std::string mark;
  for (std::size_t i = 0; i < NameMarkLetters; ++i, draw /= Alphabet.size()) mark += Alphabet[draw % Alphabet.size()];
  return mark;
}

bool isOfNameMarkLetters(std::string_view text) { return text.find_first_not_of(Alphabet) == std::string_view::npos; }

}  // namespace korvale::platform
