#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/long_path.h"

namespace korvale::platform {

namespace {

// Opens without blocking (a FIFO would wait for a writer) and keeps the file
// only when it really is a regular file; `size` receives its size. The flag
// that kept the open from blocking stays set: on a regular file it changes
// nothing, reads wait for the disk as they would without it.
int openRegular(const std::string& path, std::int64_t& size) {
  if (path.empty()) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

// Files that take several reads gain from a wider read-ahead; a small file is
// read whole by the first read, and the advice would only cost a system call.
constexpr std::int64_t kAdviseFrom = std::int64_t{1} << 20;
// The reads of a whole file whose pieces are watched as they land.
constexpr std::size_t kWatchedPiece = std::size_t{8} << 20;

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

void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// The new file takes over the permissions and owner of the regular file it
// replaces, as writing into that file would have kept them; only root may give
// a file away. A link it replaces leaves it a new file.
void keepAttributesOf(const std::string& path, int fd) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  [[maybe_unused]] int owned = fchown(fd, st.st_uid, st.st_gid);
  fchmod(fd, st.st_mode & 07777);
}

struct FreeBlock {
  void operator()(char* p) const { std::free(p); }
};

constexpr std::string_view LeftoverMark = ".tmp-";
constexpr std::size_t LeftoverLetters = 6;
constexpr std::string_view LeftoverAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// "<name>.tmp-" and six random letters or digits, the name cut short where
// the whole would pass the file system's limit of 255 bytes.
std::string besideName(const std::string& path) {
  constexpr std::size_t NameLimit = 255;
  constexpr std::size_t Added = LeftoverMark.size() + LeftoverLetters;
  std::string::size_type slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, nameStart + std::min(path.size() - nameStart, NameLimit - Added));
  name += LeftoverMark;
  // One draw for all six letters (62^6 < 2^64): a draw per letter would cost
  // a system call each, and a batch names many files.
  std::uint64_t draw = 0;
  arc4random_buf(&draw, sizeof draw);
  for (std::size_t i = 0; i < LeftoverLetters; ++i, draw /= LeftoverAlphabet.size())
    name += LeftoverAlphabet[draw % LeftoverAlphabet.size()];
  return name;
}

// A fresh file beside `path`, made with mode 0666 so that the umask (and a
// default ACL of the folder) decides as for any file a program makes.
int createBeside(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = besideName(path);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A fresh file beside `target`, open from its writing until its flush.
struct Beside {
  explicit Beside(std::string target = {}) : target(std::move(target)) {}
  std::string target;
  std::string name;
  int fd = -1;
};

void discard(Beside& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  unlink(file.name.c_str());
}

// Makes the file beside its target and writes the data into it. The disk is
// asked to start on the data at once, so that writing the next file of a batch
// overlaps with it and the flush finds little left to do. Nothing is left
// behind when it fails.
bool startBeside(Beside& file, std::string_view data) {
  file.fd = createBeside(file.target, file.name);
  if (file.fd < 0) return false;
  keepAttributesOf(file.target, file.fd);
  if (!writeAll(file.fd, data)) {
    discard(file);
    return false;
  }
  sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

// Flushes the file to disk and closes it; nothing is left behind when it fails.
bool finishBeside(Beside& file) {
  bool flushed = fsync(file.fd) == 0;
  flushed = close(file.fd) == 0 && flushed;
  file.fd = -1;
  if (!flushed) unlink(file.name.c_str());
  return flushed;
}

// Moves the flushed file over its target in one step.
bool moveInPlace(const Beside& file) {
  if (rename(file.name.c_str(), file.target.c_str()) == 0) return true;
  unlink(file.name.c_str());
  return false;
}

// Writes the data to a fresh file beside `path` and flushes it; returns its name.
std::optional<std::string> writeBeside(const std::string& path, std::string_view data) {
  Beside file(path);
  if (!startBeside(file, data) || !finishBeside(file)) return std::nullopt;
  return file.name;
}

// The file that `path` names: a symbolic link is followed, link by link, to
// the file it names, which need not exist yet. Nothing for a loop of links.
std::optional<std::string> namedFile(std::string path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    std::string named(target.data(), static_cast<std::size_t>(length));
    path = named.front() == '/' ? named : folderOf(path) + "/" + named;
  }
  return std::nullopt;
}

// A file that is there may be replaced only by whom may write into it: the
// rename alone would need nothing but the folder's permission.
bool mayReplace(const std::string& file) {
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return errno == ENOENT;
}

// Writes the data beside `path` and renames it into place in one step.
bool putInPlace(const std::string& path, std::string_view data) {
  Beside file(path);
  if (!startBeside(file, data) || !finishBeside(file) || !moveInPlace(file)) return false;
  syncFolder(folderOf(path));
  return true;
}

// Reads from the file's position to its end: until a read gives nothing, for
// a short read need not be the end. `reserve(capacity, keep)` makes room for
// `capacity` bytes, keeping the first `keep`, and answers where they start
// (null when there is no memory). Answers how many bytes were read.
// With `landed`, reads at most `piece` bytes at a time and tells it after each
// read how many bytes are in place. `readOn` is asked before each further read
// that the file's size says is still to come; false ends the read as a failure.
std::optional<std::size_t> readToEnd(InputFile& file, const std::function<char*(std::size_t, std::size_t)>& reserve,
                                     std::size_t piece = 0, const std::function<void(std::size_t)>& landed = {},
                                     const std::function<bool()>& readOn = {}) {
  // One byte more than the size the file reports, so that a file of just that
  // size needs no larger buffer to be seen to end.
  std::int64_t hint = file.size();
  if (hint < 0) return std::nullopt;
  std::size_t capacity = hint > 0 ? static_cast<std::size_t>(hint) + 1 : 4096;
  std::size_t filled = 0;
  char* data = reserve(capacity, 0);
  while (data) {
    if (filled > 0 && readOn && !file.atEnd() && !readOn()) return std::nullopt;
    std::size_t room = capacity - filled;
    std::size_t got = file.read(data + filled, landed ? std::min(room, piece) : room);
    if (got == 0) break;
    filled += got;
    if (landed) landed(filled);
    if (filled == capacity) data = reserve(capacity *= 2, filled);
  }
  if (!data || file.failed()) return std::nullopt;
  return filled;
}

}  // namespace

InputFile::InputFile(const std::string& path) : fd_(openRegular(path, size_)) {
  if (fd_ >= 0 && size_ > kAdviseFrom) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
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
    if (n < 0) failed_ = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    position_ += n;
    if (position_ >= size_) break;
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
  std::string data;
  std::optional<std::size_t> size = readToEnd(file, [&](std::size_t capacity, std::size_t) -> char* {
    try {
      data.resize(capacity);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return data.data();
  });
  if (!size) return std::nullopt;
  data.resize(*size);
  return data;
}

void FileContent::Free::operator()(char* p) const { std::free(p); }

std::optional<FileContent> loadWholeFile(const std::string& path, const PieceWatcher& watcher,
                                         const std::function<bool()>& readOn) {
  InputFile file(path);
  if (!file.isOpen()) return std::nullopt;
  constexpr std::size_t hugePage = 2 << 20;
  std::unique_ptr<char, FreeBlock> block;
  std::size_t blockSize = 0;
  auto reserve = [&](std::size_t capacity, std::size_t keep) -> char* {
    if (capacity <= blockSize) return block.get();
    if (watcher && block) watcher(block.get(), keep, true);
    std::size_t rounded = (capacity + hugePage - 1) / hugePage * hugePage;
    std::unique_ptr<char, FreeBlock> larger(static_cast<char*>(std::aligned_alloc(hugePage, rounded)));
    if (!larger) return nullptr;
    madvise(larger.get(), rounded, MADV_HUGEPAGE);
    if (keep > 0) std::memcpy(larger.get(), block.get(), keep);
    block = std::move(larger);
    blockSize = rounded;
    return block.get();
  };
  std::optional<std::size_t> size =
      watcher ? readToEnd(
                    file, reserve, kWatchedPiece, [&](std::size_t filled) { watcher(block.get(), filled, false); }, readOn)
              : readToEnd(file, reserve, 0, {}, readOn);
  if (!size) {
    if (watcher && block) watcher(block.get(), 0, true);
    return std::nullopt;
  }
  return FileContent(block.release(), *size);
}

bool replaceFile(const std::string& path, std::string_view data) {
  const FileReplacement one[] = {{path, data}};
  return replaceFiles(one).front();
}

std::vector<bool> replaceFiles(std::span<const FileReplacement> files) {
  // Every file is on disk before any is put in place, and every rename before
  // its folder is flushed: one wait per file and one per folder, where file by
  // file would wait for each folder once per file too.
  std::vector<Beside> written(files.size());
  std::vector<bool> done(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<std::string> file = namedFile(files[i].path);
    if (!file || !mayReplace(*file)) continue;
    written[i].target = *file;
    done[i] = startBeside(written[i], files[i].data);
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (done[i]) done[i] = finishBeside(written[i]);
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (done[i]) done[i] = moveInPlace(written[i]);
    if (!done[i]) continue;
    std::string folder = folderOf(written[i].target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  for (const std::string& folder : folders) syncFolder(folder);
  return done;
}

bool createFileExclusive(const std::string& path, std::string_view data) {
  std::optional<std::string> temp = writeBeside(path, data);
  if (!temp) return false;
  // link() refuses an existing name, so nothing already there is ever replaced.
  bool placed = link(temp->c_str(), path.c_str()) == 0;
  unlink(temp->c_str());
  if (placed) syncFolder(folderOf(path));
  return placed;
}

bool placeFile(const std::string& path, std::string_view data) {
  // Far down a tree the file, or the one written beside it, lies beyond the
  // path limit: then every step goes through one handle of the folder.
  constexpr std::size_t BesideGrowth = LeftoverMark.size() + LeftoverLetters;
  const OpenablePath place(path, BesideGrowth);
  const std::string& file = place.path();
  // A link there is replaced itself: only a regular file asks for the right to write.
  struct stat st {};
  if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !mayReplace(file)) return false;
  return putInPlace(file, data);
}

bool isReplaceLeftover(std::string_view name) {
  if (name.size() <= LeftoverMark.size() + LeftoverLetters) return false;
  std::string_view tail = name.substr(name.size() - LeftoverLetters);
  return name.substr(name.size() - LeftoverLetters - LeftoverMark.size(), LeftoverMark.size()) == LeftoverMark &&
         tail.find_first_not_of(LeftoverAlphabet) == std::string_view::npos;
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
