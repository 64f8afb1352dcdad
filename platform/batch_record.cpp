#include "platform/batch_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/folder_of.h"
#include "platform/name_mark.h"

namespace korvale::platform {

namespace {

constexpr std::string_view RecordStem = ".korvale-batch-";
constexpr std::string_view RecordHeader = "korvale batch record 1\n";
constexpr std::string_view RecordEnd = "end\n";
// Far more than any batch of the program: a count beyond it is no record of its.
constexpr std::size_t MostEntries = 4096;
// A record is a line per file, the largest a few KiB.
constexpr std::int64_t LargestRecord = std::int64_t{16} << 20;

bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string_view nameOf(std::string_view path) {
  std::string_view::size_type slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A target is a name in the record's folder, or a full path to a name.
bool isTarget(std::string_view target) {
  return target.find('/') == std::string_view::npos ? isPlainName(target)
                                                     : target.front() == '/' && isPlainName(nameOf(target));
}

template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The fields of the entries, each ended by a zero byte, which no file name holds.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next() {
    std::string_view::size_type end = text_.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view field = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return field;
  }
  std::string_view rest() const { return text_; }

 private:
  std::string_view text_;
};

std::optional<FileIdentity> identityOf(std::string_view inode, std::string_view size) {
  std::optional<std::uint64_t> i = numberOf<std::uint64_t>(inode);
  std::optional<std::int64_t> s = numberOf<std::int64_t>(size);
  if (!i || !s || *s < 0) return std::nullopt;
  return FileIdentity{*i, *s};
}

std::optional<BatchEntry> readEntry(FieldReader& fields) {
  std::optional<std::string_view> f[6];
  for (auto& field : f)
    if (!(field = fields.next())) return std::nullopt;
  BatchEntry entry;
  entry.target = std::string(*f[0]);
  entry.newName = std::string(*f[1]);
  if (!isTarget(entry.target) || !isLeftoverOf(entry.newName, nameOf(entry.target))) return std::nullopt;
  std::optional<FileIdentity> fresh = identityOf(*f[2], *f[3]);
  if (!fresh) return std::nullopt;
  entry.fresh = *fresh;
  if (*f[4] == "-" && *f[5] == "-") return entry;
  entry.old = identityOf(*f[4], *f[5]);
  if (!entry.old) return std::nullopt;
  return entry;
}

std::optional<FileIdentity> identityAt(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_ino), st.st_size};
}

bool existsAt(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Where one file of a batch stands after its writer ended.
enum class Standing {
  Waiting,     // the new file still bears its temporary name; the target holds what the batch found
  Placed,      // the target holds the new file; the temporary name holds what it replaced, or is gone
  Unprovable,  // anything else: some file is not the one the record names
};

struct EntryPaths {
  std::string target;
  std::string beside;
};

EntryPaths pathsOf(const std::string& folder, const BatchEntry& entry) {
  std::string target = entry.target.find('/') == std::string::npos ? folder + "/" + entry.target : entry.target;
  std::string beside = folderOf(target) + "/" + entry.newName;
  return {std::move(target), std::move(beside)};
}

Standing standingOf(const BatchEntry& entry, const EntryPaths& paths) {
  std::optional<FileIdentity> atTarget = identityAt(paths.target);
  std::optional<FileIdentity> atBeside = identityAt(paths.beside);
  if (atTarget == entry.fresh) {
    const bool besideKnown = !existsAt(paths.beside) || atBeside == entry.fresh || (entry.old && atBeside == entry.old);
    return besideKnown ? Standing::Placed : Standing::Unprovable;
  }
  const bool targetAsFound = entry.old ? atTarget == entry.old : !existsAt(paths.target);
  return targetAsFound && atBeside == entry.fresh ? Standing::Waiting : Standing::Unprovable;
}

// Puts the batch's waiting files in place and deletes what the placed ones
// replaced; false when any rename failed, so that the record stays for the next try.
bool finishEntries(const std::string& folder, const std::vector<BatchEntry>& entries,
                   const std::vector<Standing>& standings) {
  bool finished = true;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EntryPaths paths = pathsOf(folder, entries[i]);
    if (standings[i] == Standing::Waiting)
      finished = std::rename(paths.beside.c_str(), paths.target.c_str()) == 0 && finished;
    std::string targetFolder = folderOf(paths.target);
    if (std::find(folders.begin(), folders.end(), targetFolder) == folders.end()) folders.push_back(targetFolder);
  }
  // The record goes only once the placing is on disk: a crash before then finds it again.
  for (const std::string& f : folders) syncFolder(f);
  if (!finished) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EntryPaths paths = pathsOf(folder, entries[i]);
    if (standings[i] == Standing::Placed && existsAt(paths.beside)) unlink(paths.beside.c_str());
  }
  return true;
}

// The record at `path`, opened and locked, when its writer has ended: a batch
// holds its record locked from before its name appears until it is removed.
struct HeldRecord {
  int fd = -1;
  std::vector<BatchEntry> entries;
  ~HeldRecord() {
    if (fd >= 0) close(fd);
  }
};

bool isSameOpenFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino && S_ISREG(named.st_mode);
}

std::optional<std::string> contentOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size > LargestRecord) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return text;
}

// Opens the record and reads it; `ended` asks that its writer has ended. False
// when it is no whole record of the program's, or (with `ended`) its batch is
// still being written.
bool holdRecord(const std::string& path, bool ended, HeldRecord& held) {
  held.fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (held.fd < 0) return false;
  if (ended && flock(held.fd, LOCK_EX | LOCK_NB) != 0) return false;
  // Another start may have finished the batch and removed the record meanwhile.
  if (!isSameOpenFile(held.fd, path)) return false;
  std::optional<std::string> text = contentOf(held.fd);
  std::optional<std::vector<BatchEntry>> entries = text ? parseBatchRecord(*text) : std::nullopt;
  if (!entries) return false;
  held.entries = std::move(*entries);
  return true;
}

void finishBatch(const std::string& folder, const std::string& record) {
  HeldRecord held;
  if (!holdRecord(record, true, held)) return;
  std::vector<Standing> standings;
  bool provable = true, anyBeside = false;
  for (const BatchEntry& entry : held.entries) {
    EntryPaths paths = pathsOf(folder, entry);
    standings.push_back(standingOf(entry, paths));
    provable = provable && standings.back() != Standing::Unprovable;
    anyBeside = anyBeside || existsAt(paths.beside);
  }
  // A record whose files are all gone has nothing left to finish.
  if (provable ? finishEntries(folder, held.entries, standings) : !anyBeside) unlink(record.c_str());
}

std::vector<std::string> recordsIn(const std::string& folder) {
  std::vector<std::string> records;
  for (const FolderEntry& entry : listFolder(folder)) {
    if (entry.kind == FolderEntry::File && isBatchRecordName(entry.name)) records.push_back(folder + "/" + entry.name);
  }
  return records;
}

}  // namespace

bool isBatchRecordName(std::string_view name) {
  return name.size() == RecordStem.size() + NameMarkLetters && name.starts_with(RecordStem) &&
         isOfNameMarkLetters(name.substr(RecordStem.size()));
}

std::string freshBatchRecordName() { return std::string(RecordStem) + freshNameMark(); }

std::string composeBatchRecord(const std::vector<BatchEntry>& entries) {
  std::string text(RecordHeader);
  text += std::to_string(entries.size()) + "\n";
  auto field = [&text](std::string_view value) { text.append(value).push_back('\0'); };
  for (const BatchEntry& entry : entries) {
    field(entry.target);
    field(entry.newName);
    field(std::to_string(entry.fresh.inode));
    field(std::to_string(entry.fresh.size));
    field(entry.old ? std::to_string(entry.old->inode) : "-");
    field(entry.old ? std::to_string(entry.old->size) : "-");
  }
  text += RecordEnd;
  return text;
}

std::optional<std::vector<BatchEntry>> parseBatchRecord(std::string_view text) {
  if (!text.starts_with(RecordHeader)) return std::nullopt;
  text.remove_prefix(RecordHeader.size());
  std::string_view::size_type lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  std::optional<std::size_t> count = numberOf<std::size_t>(text.substr(0, lineEnd));
  if (!count || *count == 0 || *count > MostEntries) return std::nullopt;
  FieldReader fields(text.substr(lineEnd + 1));
  std::vector<BatchEntry> entries;
  for (std::size_t i = 0; i < *count; ++i) {
    std::optional<BatchEntry> entry = readEntry(fields);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  if (fields.rest() != RecordEnd) return std::nullopt;
  return entries;
}

void finishInterruptedBatches(const std::string& folder) {
  for (const std::string& record : recordsIn(folder)) finishBatch(folder, record);
}

std::vector<std::string> namesKeptByBatches(const std::string& folder) {
  std::vector<std::string> kept;
  for (const std::string& record : recordsIn(folder)) {
    HeldRecord held;
    if (!holdRecord(record, false, held)) continue;
    for (const BatchEntry& entry : held.entries) kept.push_back(pathsOf(folder, entry).beside);
  }
  return kept;
}

}  // namespace korvale::platform
