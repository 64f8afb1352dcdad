#include "app/quarantine/quarantine_writer.h"

#include <atomic>
#include <new>
#include <optional>
#include <string>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "app/quarantine/content_md5.h"
#include "app/quarantine/quarantine_password.h"
#include "app/quarantine/quarantine_record.h"
#include "common/time_text.h"
#include "platform/file_io.h"
#include "platform/long_path.h"
#include "platform/run_directory.h"

namespace korvale::quarantine {

namespace {

std::atomic<QuarantineClock> clockSource{nullptr};

std::tm now() {
  QuarantineClock source = clockSource.load();
  return source ? source() : localNow();
}

// Year, month, day, hour, minute and second, each without leading zeros.
std::string nameStamp(const std::tm& t) {
  return std::to_string(t.tm_year + 1900) + std::to_string(t.tm_mon + 1) + std::to_string(t.tm_mday) +
         std::to_string(t.tm_hour) + std::to_string(t.tm_min) + std::to_string(t.tm_sec);
}

// Only a record that the quarantine page can list again may take the place of
// the file: otherwise deleting the file would leave no copy the user can restore.
bool readableAgain(std::string_view record, std::string_view header) {
  return header.size() <= QuarantineHeaderLimit && findRecordSeparator(record) == header.size() &&
         splitQuarantineHeader(header).size() == QuarantineHeaderFieldCount;
}

// The threat's type and name are texts to show (the cloud supplies them): a "?"
// in them is written as "？", which does not split the header.
SystemText headerField(const SystemText& text) {
  SystemText field;
  for (char c : text) {
    if (c == '?') field += "？";
    else field += c;
  }
  return field;
}

// Writes the quarantine file under the first free name: "<stem>.qzb", then
// "<stem>_2.qzb", "<stem>_3.qzb" … when files of identical content were
// quarantined within the same second. Nothing when the write fails.
bool writeUnderFreeName(const std::string& stem, std::string_view data) {
  for (int copy = 1;; ++copy) {
    std::string target = stem;
    if (copy > 1) target.append("_").append(std::to_string(copy));
    target.append(".qzb");
    if (platform::pathExists(target)) continue;
    if (platform::createFileExclusive(target, data)) return true;
    // Taken meanwhile by another writer: try the next name; otherwise the write itself failed.
    if (!platform::pathExists(target)) return false;
  }
}

// The enciphered, compressed quarantine file of `content`; empty on failure,
// also when memory runs out.
std::string sealRecord(std::string_view header, std::string_view content) {
  std::string record;
  try {
    record = joinQuarantineRecord(header, content);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!readableAgain(record, header)) return {};
  std::string block = packCompressedBlock(record);
  record = std::string();
  if (block.empty()) return {};
  return encipherBlock(block, quarantinePassword());
}

}  // namespace

void setQuarantineClock(QuarantineClock source) { clockSource.store(source); }

int quarantineFile(const SystemText& path, const SystemText& threatType, const SystemText& threatName) {
  // A file far down a tree is reached through a handle of its folder, so the
  // file that is read is the one deleted; the record keeps the full path.
  const platform::OpenablePath file(path);
  // Deleting a link would leave the file it names in place while the row says it is gone.
  if (platform::isSymbolicLink(file.path())) return 0;
  std::optional<std::string> content = platform::readWholeFile(file.path());
  if (!content || content->empty()) return 0;
  std::optional<Md5Text> md5 = contentMd5(*content);
  if (!md5) return 0;

  const std::tm moment = now();
  // An empty name would be dropped from the end of the header: the type stands in for it.
  SystemText type = headerField(threatType);
  SystemText name = threatName.empty() ? type : headerField(threatName);
  SystemText header = path + "?" + *md5 + "?" + std::to_string(content->size()) + "?" + timeText(moment) + "?" +
                      type + "?" + name;
  std::string data = sealRecord(header, *content);
  content.reset();
  if (data.empty()) return 0;

  std::string stem = platform::programFolder() + "/QZVirBin/" + *md5 + "_" + nameStamp(moment);
  if (!writeUnderFreeName(stem, data)) return 0;
  return platform::removeFile(file.path()) ? 1 : 0;
}

}  // namespace korvale::quarantine
