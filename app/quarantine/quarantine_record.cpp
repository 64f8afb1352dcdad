#include "app/quarantine/quarantine_record.h"

#include <algorithm>
#include <cstdint>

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

namespace {

// Follows record bytes as they arrive: keeps the header, counts separators
// (without overlaps, from the start, as findRecordSeparator does) and the
// bytes behind the first one. Answers false as soon as the record can no longer
// be accepted, so the rest need not be read.
class SeparatorSearch {
 public:
  bool take(std::string_view piece) {
    std::string window = carry_;
    window.append(piece);
    std::uint64_t windowStart = taken_ - carry_.size();
    std::size_t from = searchFrom_ > windowStart ? static_cast<std::size_t>(searchFrom_ - windowStart) : 0;
    for (std::size_t at; (at = window.find(QuarantineSeparator, from)) != std::string::npos;) {
      if (contentStart_ != 0) return false;  // a second separator
      std::uint64_t headerLength = windowStart + at;
      if (headerLength > QuarantineHeaderLimit) return false;
      // The header so far holds every byte before this piece.
      if (headerLength <= taken_) header_.resize(static_cast<std::size_t>(headerLength));
      else header_.append(piece.substr(0, static_cast<std::size_t>(headerLength - taken_)));
      from = at + QuarantineSeparator.size();
      contentStart_ = searchFrom_ = windowStart + from;
    }
    taken_ += piece.size();
    if (contentStart_ == 0) {
      header_.append(piece);
      if (header_.size() > QuarantineHeaderLimit + QuarantineSeparator.size()) return false;
    }
    std::size_t keep = std::min(window.size(), QuarantineSeparator.size() - 1);
    carry_.assign(window, window.size() - keep, keep);
    return true;
  }

  bool accepted() const { return contentStart_ != 0 && taken_ > contentStart_; }
  const std::string& header() const { return header_; }

 private:
  std::string header_;           // every byte before the first separator
  std::string carry_;            // the last bytes taken, where a separator may begin
  std::uint64_t taken_ = 0;      // record bytes taken so far
  std::uint64_t searchFrom_ = 0;  // no separator may begin before this
  std::uint64_t contentStart_ = 0;  // behind the first separator; 0 before it is found
};

}  // namespace

std::optional<SystemText> readQuarantineHeader(const std::string& quarantineFilePath) {
  SeparatorSearch search;
  PieceUnpacker unpacker;
  auto record = [&search](std::string_view piece) { return search.take(piece); };
  bool read = decipherFileInPieces(quarantineFilePath, quarantinePassword(),
                                   [&](std::string_view piece) { return unpacker.feed(piece, record); });
  if (!read || !unpacker.complete() || !search.accepted()) return std::nullopt;
  return search.header();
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
