#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvale::platform {

namespace {

// Opens without blocking (a FIFO would wait for a writer) and keeps the file
// only when it really is a regular file.
int openRegular(const std::string& path) {
  if (path.empty()) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// The new file takes over the permissions and owner of the file it replaces,
// as writing into that file would have kept them; only root may give a file away.
void keepAttributesOf(const std::string& path, int fd) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  [[maybe_unused]] int owned = fchown(fd, st.st_uid, st.st_gid);
  fchmod(fd, st.st_mode & 07777);
}

// Writes the data to a fresh file beside `path` and flushes it; returns its name.
std::optional<std::string> writeBeside(const std::string& path, std::string_view data) {
  std::string temp = path + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  keepAttributesOf(path, fd);
  bool ok = writeAll(fd, data) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(name.data());
    return std::nullopt;
  }
  return std::string(name.data());
}

}  // namespace

InputFile::InputFile(const std::string& path) : fd_(openRegular(path)) {
  if (fd_ >= 0) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::int64_t InputFile::size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool InputFile::seek(std::int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  position_ = offset;
  return true;
}

std::size_t InputFile::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd_, out + done, count - done, position_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    position_ += n;
  }
  return done;
}

std::optional<std::int64_t> regularFileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  InputFile file(path);
  if (!file.isOpen()) return std::nullopt;
  std::int64_t size = file.size();
  if (size < 0) return std::nullopt;
  std::string data;
  try {
    data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (file.read(data.data(), data.size()) != data.size()) return std::nullopt;
  return data;
}

void FileContent::Free::operator()(char* p) const { std::free(p); }

std::optional<FileContent> loadWholeFile(const std::string& path) {
  InputFile file(path);
  if (!file.isOpen()) return std::nullopt;
  std::int64_t size = file.size();
  if (size < 0) return std::nullopt;
  constexpr std::size_t hugePage = 2 << 20;
  std::size_t bytes = static_cast<std::size_t>(size);
  std::size_t rounded = (bytes / hugePage + 1) * hugePage;
  char* data = static_cast<char*>(std::aligned_alloc(hugePage, rounded));
  if (!data) return std::nullopt;
  madvise(data, rounded, MADV_HUGEPAGE);
  FileContent content(data, bytes);
  if (file.read(data, bytes) != bytes) return std::nullopt;
  return content;
}

bool replaceFile(const std::string& path, std::string_view data) {
  std::optional<std::string> temp = writeBeside(path, data);
  if (!temp) return false;
  if (rename(temp->c_str(), path.c_str()) != 0) {
    unlink(temp->c_str());
    return false;
  }
  syncFolder(path);
  return true;
}

bool createFileExclusive(const std::string& path, std::string_view data) {
  std::optional<std::string> temp = writeBeside(path, data);
  if (!temp) return false;
  // link() refuses an existing name, so nothing already there is ever replaced.
  bool placed = link(temp->c_str(), path.c_str()) == 0;
  unlink(temp->c_str());
  if (placed) syncFolder(path);
  return placed;
}

namespace {

// A fresh file beside `path` for placeFile, made with the usual mode (0666 less
// the umask) under a name that fits the file system's limit on name length.
int createBeside(const std::string& path, std::string& name) {
  constexpr std::size_t NameLimit = 255, Suffix = 11;  // ".tmp-XXXXXX"
  std::string::size_type slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = path.substr(0, nameStart + std::min(path.size() - nameStart, NameLimit - Suffix));
  static std::atomic<std::uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint32_t mixed = static_cast<std::uint32_t>(getpid()) * 2654435761u ^ (counter++ * 40503u) ^
                          static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06x", mixed & 0xFFFFFFu);
    name = stem + ".tmp-" + suffix;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool placeFile(const std::string& path, std::string_view data) {
  struct stat st {};
  bool existing = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existing && access(path.c_str(), W_OK) != 0) return false;
  std::string temp;
  int fd = createBeside(path, temp);
  if (fd < 0) return false;
  if (existing) {
    [[maybe_unused]] int owned = fchown(fd, st.st_uid, st.st_gid);
    fchmod(fd, st.st_mode & 07777);
  }
  bool ok = writeAll(fd, data) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  syncFolder(path);
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) { return regularFileSize(path).has_value(); }

bool pathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool isSymbolicLink(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ensureDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  return errno == EEXIST && isDirectory(path);
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace korvale::platform
