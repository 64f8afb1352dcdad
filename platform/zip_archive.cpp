#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace korvale::platform {

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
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

bool makeFolderTree(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string prefix = path.substr(0, at);
    if (!prefix.empty() && mkdir(prefix.c_str(), FolderMode) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return isDirectory(path);
  }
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

// Copies the open entry's data to `fd`; true when all of it came, checked.
bool copyEntryData(unzFile zip, int fd) {
  std::vector<char> piece(PieceSize);
  for (;;) {
    int n = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(fd, piece.data(), static_cast<std::size_t>(n))) return false;
  }
}

bool writeFileEntry(unzFile zip, const unz_file_info64& info, const std::string& path) {
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode) || chmod(path.c_str(), NormalFileMode) != 0) return false;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, NormalFileMode);
  bool whole = fd >= 0 && copyEntryData(zip, fd);
  // Closing the entry checks its CRC.
  whole = unzCloseCurrentFile(zip) == UNZ_OK && whole;
  if (fd < 0) return false;
  if (whole) {
    timespec time = entryTime(info.tmu_date);
    timespec times[2] = {time, time};
    whole = futimens(fd, times) == 0;
  }
  whole = fchmod(fd, NormalFileMode) == 0 && whole;
  return ::close(fd) == 0 && whole;
}

bool unpackEntry(unzFile zip, const std::string& folder) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::string name = entryName(zip, info);
  if (!staysInside(name) || isSymbolicLink(info)) return false;
  std::string path = folder + "/" + name;
  if (info.external_fa & FolderAttribute) return makeFolderTree(path);
  return writeFileEntry(zip, info, path);
}

}  // namespace

bool unpackZipArchive(const std::string& archive, const std::string& folder) {
  if (!makeFolderTree(folder) || !startsLikeAnArchive(archive)) return false;
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return false;
  int step = unzGoToFirstFile(zip);
  bool unpacked = true;
  for (; unpacked && step == UNZ_OK; step = unzGoToNextFile(zip)) unpacked = unpackEntry(zip, folder);
  unzClose(zip);
  return unpacked && step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace korvale::platform
