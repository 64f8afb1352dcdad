#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace korvale::platform {

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr ZPOS64_T LocalHeaderSize = 30;
constexpr unsigned long FolderAttribute = 0x10;
constexpr unsigned long Utf8NameFlag = 0x800;
constexpr unsigned long MadeOnUnix = 3, MadeOnMacOs = 19;
constexpr std::size_t PieceSize = 16384;
constexpr mode_t NormalFileMode = 0644, FolderMode = 0755;

std::uint32_t littleEndian32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool startsLikeAnArchive(const std::string& archive) {
  InputFile in(archive);
  unsigned char head[32];
  if (!in.isOpen() || in.read(head, sizeof head) != sizeof head) return false;
  return littleEndian32(head) == LocalHeaderSignature && static_cast<std::int32_t>(littleEndian32(head + 24)) > 0;
}

// How an entry, or the whole unpacking, ended. Refused: it went beyond its
// bounds.
enum class Outcome { Done, Failed, Refused };

// One unpacking under way.
struct Unpacking {
  unzFile zip;
  std::uint64_t bytesLeft;  // of what the unpacking may write
  // Where the local header and data of each file entry written lie in the
  // archive: start → end.
  std::map<ZPOS64_T, ZPOS64_T> spans;
  Unpacked made;
  BeforeMaking beforeMaking;
};

bool missing(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

// Makes the folder and its missing parents, noting in `made` each one made.
bool makeFolderTree(Unpacking& unpacking, const std::string& path) {
  std::vector<std::string>& made = unpacking.made.folders;
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string prefix = path.substr(0, at);
    if (!prefix.empty()) {
      if (unpacking.beforeMaking && missing(prefix) && !unpacking.beforeMaking(prefix, true)) return false;
      if (mkdir(prefix.c_str(), FolderMode) == 0)
        made.push_back(prefix);
      else if (errno != EEXIST)
        return false;
    }
    if (at == std::string::npos) return isDirectory(path);
  }
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The bytes the folder's file system takes before less than `keptPercent` of
// its size stays free for its users.
std::optional<std::uint64_t> roomAbove(const std::string& folder, unsigned keptPercent) {
  struct statvfs system {};
  if (statvfs(folder.c_str(), &system) != 0) return std::nullopt;
  std::uint64_t available = std::uint64_t{system.f_bavail} * system.f_frsize;
  std::uint64_t kept = std::uint64_t{system.f_blocks} * system.f_frsize / 100 * keptPercent;
  return available > kept ? available - kept : 0;
}

// Whether the name stays inside the folder it is unpacked into.
bool staysInside(const std::string& name) {
  if (name.starts_with('/')) return false;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool isSymbolicLink(const unz_file_info64& info) {
  unsigned long madeOn = info.version >> 8;
  if (madeOn != MadeOnUnix && madeOn != MadeOnMacOs) return false;
  return S_ISLNK(static_cast<mode_t>(info.external_fa >> 16));
}

std::string entryName(unzFile zip, const unz_file_info64& info) {
  std::vector<char> raw(info.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(zip, nullptr, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0) !=
      UNZ_OK)
    return {};
  std::string name(raw.data(), info.size_filename);
  if (!(info.flag & Utf8NameFlag)) name = gbkToUtf8(name);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// The moment a local clock reading names. Not mktime: it reads the time zone
// again at every call, freeing and copying its name, while localtime_r keeps
// what was read once; the offset is asked again at the moment first found, in
// case a change of summer time lies between.
std::time_t fromLocalTime(std::tm local) {
  std::time_t asIfUtc = timegm(&local);
  std::tm there{};
  if (!localtime_r(&asIfUtc, &there)) return asIfUtc;
  std::time_t moment = asIfUtc - there.tm_gmtoff;
  if (!localtime_r(&moment, &there)) return moment;
  return asIfUtc - there.tm_gmtoff;
}

timespec entryTime(const tm_unz& date) {
  std::tm local{};
  local.tm_sec = static_cast<int>(date.tm_sec);
  local.tm_min = static_cast<int>(date.tm_min);
  local.tm_hour = static_cast<int>(date.tm_hour);
  local.tm_mday = static_cast<int>(date.tm_mday);
  local.tm_mon = static_cast<int>(date.tm_mon);
  local.tm_year = static_cast<int>(date.tm_year) - 1900;
  return timespec{fromLocalTime(local), 0};
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Whether the open entry's local header and data overlap those of an entry
// written before: a directory that names one entry many times would have its
// data written again and again.
bool sharesData(Unpacking& unpacking, const unz_file_info64& info) {
  int localExtra = unzGetLocalExtrafield(unpacking.zip, nullptr, 0);
  ZPOS64_T data = unzGetCurrentFileZStreamPos64(unpacking.zip);
  ZPOS64_T headerSize = LocalHeaderSize + info.size_filename + static_cast<ZPOS64_T>(localExtra);
  if (localExtra < 0 || data < headerSize) return true;
  ZPOS64_T start = data - headerSize;
  ZPOS64_T end = info.compressed_size > std::numeric_limits<ZPOS64_T>::max() - data
                     ? std::numeric_limits<ZPOS64_T>::max()
                     : data + info.compressed_size;
  auto after = unpacking.spans.lower_bound(start);
  if (after != unpacking.spans.end() && after->first < end) return true;
  if (after != unpacking.spans.begin() && std::prev(after)->second > start) return true;
  unpacking.spans.emplace(start, end);
  return false;
}

// Copies the open entry's data to `fd`, counting each byte that comes out
// against the unpacking's bounds; Done when all of it came, checked.
Outcome copyEntryData(Unpacking& unpacking, int fd) {
  std::vector<char> piece(PieceSize);
  for (;;) {
    int n = unzReadCurrentFile(unpacking.zip, piece.data(), static_cast<unsigned>(piece.size()));
    if (n < 0) return Outcome::Failed;
    if (n == 0) return Outcome::Done;
    if (static_cast<std::uint64_t>(n) > unpacking.bytesLeft) return Outcome::Refused;
    unpacking.bytesLeft -= static_cast<std::uint64_t>(n);
    if (!writeAll(fd, piece.data(), static_cast<std::size_t>(n))) return Outcome::Failed;
  }
}

Outcome writeFileEntry(Unpacking& unpacking, const unz_file_info64& info, const std::string& path) {
  struct stat existing;
  bool isNew = lstat(path.c_str(), &existing) != 0;
  if (!isNew && (!S_ISREG(existing.st_mode) || chmod(path.c_str(), NormalFileMode) != 0)) return Outcome::Failed;
  if (unzOpenCurrentFile(unpacking.zip) != UNZ_OK) return Outcome::Failed;
  if (sharesData(unpacking, info)) {
    unzCloseCurrentFile(unpacking.zip);
    return Outcome::Refused;
  }
  if (isNew && unpacking.beforeMaking && !unpacking.beforeMaking(path, false)) {
    unzCloseCurrentFile(unpacking.zip);
    return Outcome::Failed;
  }
  // A new file is made here or not at all, so that it is known to be this unpacking's own.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (isNew ? O_EXCL : O_TRUNC) | O_NOFOLLOW | O_CLOEXEC,
                  NormalFileMode);
  if (fd >= 0 && isNew) unpacking.made.files.push_back(path);
  Outcome outcome = fd >= 0 ? copyEntryData(unpacking, fd) : Outcome::Failed;
  // Closing the entry checks its CRC.
  if (unzCloseCurrentFile(unpacking.zip) != UNZ_OK && outcome == Outcome::Done) outcome = Outcome::Failed;
  if (fd < 0) return Outcome::Failed;
  if (outcome == Outcome::Done) {
    timespec time = entryTime(info.tmu_date);
    timespec times[2] = {time, time};
    if (futimens(fd, times) != 0) outcome = Outcome::Failed;
  }
  if (fchmod(fd, NormalFileMode) != 0 && outcome == Outcome::Done) outcome = Outcome::Failed;
  if (::close(fd) != 0 && outcome == Outcome::Done) outcome = Outcome::Failed;
  return outcome;
}

Outcome unpackEntry(Unpacking& unpacking, const std::string& folder) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(unpacking.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return Outcome::Failed;
  std::string name = entryName(unpacking.zip, info);
  if (!staysInside(name) || isSymbolicLink(info)) return Outcome::Failed;
  std::string path = folder + "/" + name;
  if (info.external_fa & FolderAttribute)
    return makeFolderTree(unpacking, path) ? Outcome::Done : Outcome::Failed;
  return writeFileEntry(unpacking, info, path);
}

}  // namespace

namespace {

bool unpackEntries(Unpacking& unpacking, const std::string& archive, const std::string& folder,
                   const UnpackBounds& bounds) {
  if (!makeFolderTree(unpacking, folder) || !startsLikeAnArchive(archive)) return false;
  std::optional<std::uint64_t> room = roomAbove(folder, bounds.keptFreePercent);
  if (!room) return false;
  unpacking.bytesLeft = std::min(bounds.mostBytes, *room);
  unpacking.zip = unzOpen64(archive.c_str());
  if (!unpacking.zip) return false;
  int step = unzGoToFirstFile(unpacking.zip);
  Outcome outcome = Outcome::Done;
  for (; outcome == Outcome::Done && step == UNZ_OK; step = unzGoToNextFile(unpacking.zip))
    outcome = unpackEntry(unpacking, folder);
  unzClose(unpacking.zip);
  return outcome == Outcome::Done && step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

bool unpackZipArchive(const std::string& archive, const std::string& folder, const UnpackBounds& bounds,
                      Unpacked* made, const BeforeMaking& beforeMaking) {
  Unpacking unpacking{};
  unpacking.beforeMaking = beforeMaking;
  if (!unpackEntries(unpacking, archive, folder, bounds)) {
    removeUnpacked(unpacking.made);
    return false;
  }
  if (made) *made = std::move(unpacking.made);
  return true;
}

// The kept file is known by what it is, not by its name: the archive may have
// named it by another path ("./x" for "x").
void removeUnpacked(const Unpacked& made, const std::string& kept) {
  struct stat keptStatus {}, status {};
  bool keeping = !kept.empty() && lstat(kept.c_str(), &keptStatus) == 0;
  for (auto file = made.files.rbegin(); file != made.files.rend(); ++file) {
    if (keeping && lstat(file->c_str(), &status) == 0 && sameFile(status, keptStatus)) continue;
    ::unlink(file->c_str());
  }
  // rmdir removes only an empty folder.
  for (auto folder = made.folders.rbegin(); folder != made.folders.rend(); ++folder) ::rmdir(folder->c_str());
}

}  // namespace korvale::platform
