#include "app/update/service_record.h"

namespace korvale::app {

namespace {

constexpr std::string_view ServiceTag = "service:";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 2 at a GBK lead byte followed by a trail byte, else 1: a match never
// begins inside a double-byte character.
std::size_t characterLength(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return 1;
  auto lead = static_cast<unsigned char>(text[at]), trail = static_cast<unsigned char>(text[at + 1]);
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

bool tagAt(std::string_view text, std::size_t at) {
  if (text.size() - at < ServiceTag.size()) return false;
  for (std::size_t i = 0; i < ServiceTag.size(); ++i)
    if (lower(text[at + i]) != ServiceTag[i]) return false;
  return true;
}

std::size_t findServiceTag(std::string_view page) {
  for (std::size_t at = 0; at < page.size(); at += characterLength(page, at))
    if (tagAt(page, at)) return at;
  return std::string_view::npos;
}

}  // namespace

UpdateServiceRecord serviceRecordOf(std::string_view page) {
  std::size_t tag = findServiceTag(page);
  std::string_view text = tag == std::string_view::npos ? page : page.substr(tag);
  UpdateServiceRecord fields;
  // ":" is never the second byte of a GBK character, so the split is bytewise.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) colon = text.size();
    fields.emplace_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  return fields;
}

}  // namespace korvale::app
