/*
 * Walks GBK text one character at a time, as characterLength divides it, so that searches,
 * replacements and trimming start only on character boundaries. matchesAt compares a pattern with
 * ASCII case folding on single bytes and exact bytes on double-byte characters. blankAt names the
 * two blanks that trimBlanks strips from both ends.
 */
#include "engines/cloud/gbk_text.h"

namespace korvale::quilmer {

namespace {

unsigned char byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matchesAt(std::string_view text, std::size_t at, std::string_view what) {
  // Subtracting avoids overflow; every caller passes an at no greater than text.size().
  if (text.size() - at < what.size()) return false;
  for (std::size_t j = 0; j < what.size();) {
    // Double-byte characters of the pattern compare exactly, so a trail byte in the A to Z range
    // is never case-folded.
    if (characterLength(what, j) == 2) {
      if (text[at + j] != what[j] || text[at + j + 1] != what[j + 1]) return false;
      j += 2;
    } else {
      if (folded(text[at + j]) != folded(what[j])) return false;
      ++j;
    }
  }
  return true;
}

// The length of the blank character at `i`, or 0 when there is none.
std::size_t blankAt(std::string_view text, std::size_t i) {
  if (text[i] == ' ') return 1;
  if (characterLength(text, i) == 2 && byteAt(text, i) == 0xA1 && byteAt(text, i + 1) == 0xA1) return 2;
  return 0;
}

}  // namespace

std::size_t characterLength(std::string_view text, std::size_t position) {
  // The last byte has no trail byte after it, so it counts as one.
  if (position + 1 >= text.size()) return 1;
  unsigned char lead = byteAt(text, position), trail = byteAt(text, position + 1);
  bool isLead = lead >= 0x81 && lead <= 0xFE;
  bool isTrail = trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
  return isLead && isTrail ? 2 : 1;
}

std::size_t findText(std::string_view text, std::string_view what, std::size_t from) {
  // The scan reaches text.size() itself, so an empty pattern can still match at the end.
  for (std::size_t i = 0; i <= text.size(); i += characterLength(text, i)) {
    if (i >= from && matchesAt(text, i, what)) return i;
    if (i == text.size()) break;
  }
  return NotFound;
}

bool containsText(std::string_view text, std::string_view what) { return findText(text, what) != NotFound; }

std::string replaceText(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (matchesAt(text, i, what)) {
      result.append(with);
      // Resuming after the match keeps matches from overlapping: "aa" in "aaa" is replaced once.
      i += what.size();
    } else {
      std::size_t length = characterLength(text, i);
      result.append(text.substr(i, length));
      i += length;
    }
  }
  return result;
}

std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t blank = blankAt(text, begin);
    if (blank == 0) break;
    begin += blank;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    std::size_t length = characterLength(text, i);
    // end follows the last non-blank character, so an all-blank text comes back empty.
    if (blankAt(text, i) == 0) end = i + length;
    i += length;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace korvale::quilmer
