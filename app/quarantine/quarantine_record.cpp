#include "app/quarantine/quarantine_record.h"

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "app/quarantine/quarantine_password.h"
#include "platform/file_io.h"

namespace korvale::quarantine {

std::string joinQuarantineRecord(std::string_view header, std::string_view content) {
  std::string record;
  record.reserve(header.size() + QuarantineSeparator.size() + content.size());
  record.append(header).append(QuarantineSeparator).append(content);
  return record;
}

std::optional<std::size_t> findRecordSeparator(std::string_view bytes) {
  std::size_t first = bytes.find(QuarantineSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t contentStart = first + QuarantineSeparator.size();
  if (bytes.find(QuarantineSeparator, contentStart) != std::string_view::npos) return std::nullopt;
  if (contentStart == bytes.size()) return std::nullopt;
  return first;
}

std::optional<QuarantineRecord> splitQuarantineRecord(std::string bytes) {
  std::optional<std::size_t> separator = findRecordSeparator(bytes);
  if (!separator) return std::nullopt;
  // The content keeps the record's memory: a large file is not copied once more.
  QuarantineRecord record;
  record.header = bytes.substr(0, *separator);
  bytes.erase(0, *separator + QuarantineSeparator.size());
  record.content = std::move(bytes);
  return record;
}

std::optional<QuarantineRecord> readQuarantineRecord(const std::string& quarantineFilePath) {
  std::optional<std::string> file = platform::readWholeFile(quarantineFilePath);
  if (!file) return std::nullopt;
  std::string block = decipherBlock(*file, quarantinePassword());
  file.reset();
  if (block.empty()) return std::nullopt;
  std::string record = unpackCompressedBlock(block);
  block = std::string();
  return splitQuarantineRecord(std::move(record));
}

std::vector<SystemText> splitQuarantineHeader(std::string_view header) {
  std::vector<SystemText> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t mark = header.find('?', start);
    if (mark == std::string_view::npos) break;
    fields.emplace_back(header.substr(start, mark - start));
    start = mark + 1;
  }
  if (start < header.size()) fields.emplace_back(header.substr(start));
  return fields;
}

}  // namespace korvale::quarantine
