#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/texts.h"

namespace korvale::quarantine {

// "||||分隔符||||" in its original GBK bytes, between the header and the content.
inline constexpr std::string_view QuarantineSeparator{
    "\x7C\x7C\x7C\x7C\xB7\xD6\xB8\xF4\xB7\xFB\x7C\x7C\x7C\x7C", 14};

// Six fields joined by "?": path, MD5, size, time, threat type, threat name.
inline constexpr std::size_t QuarantineHeaderFieldCount = 6;

// The longest header that the quarantine list reads: far beyond any path and
// threat texts, so listing a crafted file never holds more than this of it.
inline constexpr std::size_t QuarantineHeaderLimit = std::size_t{1} << 20;

// The plaintext of a quarantine file.
struct QuarantineRecord {
  SystemText header;
  std::string content;
};

// The record's bytes: header, separator, content.
std::string joinQuarantineRecord(std::string_view header, std::string_view content);

// Where the header ends in record bytes: the place of the separator, when it
// occurs exactly once (counted without overlaps) with at least one byte after it.
std::optional<std::size_t> findRecordSeparator(std::string_view bytes);

// Splits record bytes; nothing unless the separator occurs exactly once (counted
// without overlaps) and at least one byte follows it.
std::optional<QuarantineRecord> splitQuarantineRecord(std::string bytes);

// The record of a quarantine file: deciphered with the quarantine password,
// inflated and split; nothing when any step fails.
std::optional<QuarantineRecord> readQuarantineRecord(const std::string& quarantineFilePath);

// The header of a quarantine file whose record readQuarantineRecord accepts
// and whose header is at most QuarantineHeaderLimit long. The file is read,
// deciphered, inflated and searched piece by piece, and the content is never
// kept, so the memory this takes does not grow with the sizes the file claims.
std::optional<SystemText> readQuarantineHeader(const std::string& quarantineFilePath);

// The header's fields, split at every "?"; an empty last piece is dropped.
std::vector<SystemText> splitQuarantineHeader(std::string_view header);

}  // namespace korvale::quarantine
