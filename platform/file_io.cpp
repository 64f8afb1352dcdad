#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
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

#include "platform/batch_record.h"
#include "platform/folder_of.h"
#include "platform/long_path.h"
#include "platform/name_mark.h"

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

// The new file takes over the permissions and owner of the regular file it
// replaces, as writing into that file would have kept them; only root may give
// a file away. A link it replaces leaves it a new file. Answers whether
// anything stands at `path`.
bool keepAttributesOf(const std::string& path, int fd) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  [[maybe_unused]] int owned = fchown(fd, st.st_uid, st.st_gid);
  fchmod(fd, st.st_mode & 07777);
  return true;
}

struct FreeBlock {
  void operator()(char* p) const { std::free(p); }
};

// The program's own temporary names: hidden, marked as its own and random, so
// that the start-up can tell them from every name a user gives a file.
constexpr std::string_view LeftoverMark = ".korvale-tmp-";
constexpr std::size_t LeftoverLetters = NameMarkLetters;
constexpr std::size_t LeftoverGrowth = 1 + LeftoverMark.size() + LeftoverLetters;

// "." + name + ".korvale-tmp-", the name cut short where the whole, with the
// six letters, would pass the file system's limit of 255 bytes.
std::string leftoverStem(std::string_view name) {
  constexpr std::size_t NameLimit = 255;
  std::string stem = ".";
  stem += name.substr(0, NameLimit - LeftoverGrowth);
  stem += LeftoverMark;
  return stem;
}

// The stem and six random letters or digits, beside the file.
std::string besideName(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + leftoverStem(std::string_view(path).substr(nameStart)) + freshNameMark();
}

// Gives fresh names of `fresh` to `take` until it takes one that was free
// (false with EEXIST when it was not); the name it took.
std::optional<std::string> takeFreeNameOf(const std::function<std::string()>& fresh,
                                          const std::function<bool(const std::string&)>& take) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = fresh();
    if (take(name)) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// takeFreeNameOf with temporary names beside `target`.
std::optional<std::string> takeFreeName(const std::string& target, const std::function<bool(const std::string&)>& take) {
  return takeFreeNameOf([&target] { return besideName(target); }, take);
}

// A file on its way to `target`. It is written unnamed, so that a write cut
// short by a crash leaves nothing; only a file system without unnamed files
// has it written under a temporary name, which the file carries from its
// creation until it is moved into place.
struct Beside {
  explicit Beside(std::string target = {}) : target(std::move(target)) {}
  std::string target;
  std::string name;  // its temporary name while it has one
  int fd = -1;       // open from its writing until it has its place
  bool unnamed = false;
  bool targetTaken = false;  // whether a name stood at the target when it was made
};

// Closes the file and removes its temporary name: a file that did not reach
// its place leaves nothing behind.
void letGo(Beside& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.name.empty()) unlink(file.name.c_str());
  file.name.clear();
}

// A fresh file for `target`, made with mode 0666 so that the umask (and a
// default ACL of the folder) decides as for any file a program makes.
bool createFor(Beside& file) {
  file.fd = open(folderOf(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  file.unnamed = file.fd >= 0;
  if (file.unnamed) return true;
  // What a file system without unnamed files answers, or an older kernel.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  std::optional<std::string> name = takeFreeName(file.target, [&](const std::string& candidate) {
    file.fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    return file.fd >= 0;
  });
  if (name) file.name = std::move(*name);
  return file.fd >= 0;
}

// Makes the file for its target and writes the data into it. The disk is
// asked to start on the data at once, so that writing the next file of a batch
// overlaps with it and the flush finds little left to do. Nothing is left
// behind when it fails.
bool startBeside(Beside& file, std::string_view data) {
  if (!createFor(file)) return false;
  file.targetTaken = keepAttributesOf(file.target, file.fd);
  if (!writeAll(file.fd, data)) {
    letGo(file);
    return false;
  }
  sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

// Flushes the file to disk; one with a name is closed, an unnamed one stays
// open until it has its place. Nothing is left behind when it fails.
bool finishBeside(Beside& file) {
  bool flushed = fsync(file.fd) == 0;
  if (!file.unnamed) {
    flushed = close(file.fd) == 0 && flushed;
    file.fd = -1;
  }
  if (!flushed) letGo(file);
  return flushed;
}

// Gives the flushed file the name `name` as well; false (EEXIST) when the
// name is taken.
bool linkAs(const Beside& file, const std::string& name) {
  if (!file.unnamed) return link(file.name.c_str(), name.c_str()) == 0;
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the flushed file in its target's place in one step and lets it go. An
// unnamed file takes a free name at once; over a taken one it goes by a
// temporary name and a rename, which alone replaces a name in one step.
bool moveInPlace(Beside& file) {
  bool placed = false;
  if (file.unnamed) {
    placed = !file.targetTaken && linkAs(file, file.target);
    if (!placed && (file.targetTaken || errno == EEXIST)) {
      std::optional<std::string> name =
          takeFreeName(file.target, [&](const std::string& candidate) { return linkAs(file, candidate); });
      if (name) file.name = std::move(*name);
    }
  }
  if (!placed && !file.name.empty()) placed = rename(file.name.c_str(), file.target.c_str()) == 0;
  if (placed) file.name.clear();
  letGo(file);
  return placed;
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

// Starts the file that replaces what `path` names, when the user may replace it.
bool startReplacement(Beside& file, const FileReplacement& replacement) {
  std::optional<std::string> named = namedFile(replacement.path);
  if (!named || !mayReplace(*named)) return false;
  file.target = std::move(*named);
  return startBeside(file, replacement.data);
}

// What a file of a batch found at its target when it took its place: how the
// place is given back.
enum class Displaced {
  Nothing,  // the file is removed again
  Swapped,  // the file that stood there went by the file's temporary name
  Dropped,  // replaced for good: the file system cannot swap two names
};

struct Placed {
  Displaced displaced;
  struct stat own;  // the file placed, to tell it from one put there since
  std::string waitedAs;  // the temporary name it bore before, if any
};

// Gives the flushed file its target's name where no name stands; false with
// EEXIST when one does.
bool takeFreeTarget(Beside& file) {
  if (file.name.empty()) return linkAs(file, file.target);
  if (renameat2(AT_FDCWD, file.name.c_str(), AT_FDCWD, file.target.c_str(), RENAME_NOREPLACE) != 0) {
    // What a file system answers that cannot refuse a taken name in the step.
    if (errno != EINVAL || rename(file.name.c_str(), file.target.c_str()) != 0) return false;
  }
  file.name.clear();
  return true;
}

// Swaps the flushed file with what stands at its target, which then goes by
// the file's temporary name; an unnamed file takes one first.
std::optional<Displaced> swapIntoTarget(Beside& file) {
  if (file.name.empty()) {
    std::optional<std::string> name =
        takeFreeName(file.target, [&](const std::string& candidate) { return linkAs(file, candidate); });
    if (!name) return std::nullopt;
    file.name = std::move(*name);
  }
  if (renameat2(AT_FDCWD, file.name.c_str(), AT_FDCWD, file.target.c_str(), RENAME_EXCHANGE) == 0)
    return Displaced::Swapped;
  if (errno != EINVAL || rename(file.name.c_str(), file.target.c_str()) != 0) return std::nullopt;
  file.name.clear();
  return Displaced::Dropped;
}

// Puts the flushed file in its target's place in one step, keeping what stood
// there until the batch is whole. Nothing when it could not be put in place.
std::optional<Placed> placeUndoably(Beside& file) {
  Placed placed{Displaced::Nothing, {}, file.name};
  const bool known = file.unnamed ? fstat(file.fd, &placed.own) == 0 : stat(file.name.c_str(), &placed.own) == 0;
  if (!known) return std::nullopt;
  if (!file.targetTaken) {
    if (takeFreeTarget(file)) return placed;
    if (errno != EEXIST) return std::nullopt;
  }
  std::optional<Displaced> displaced = swapIntoTarget(file);
  if (!displaced) return std::nullopt;
  placed.displaced = *displaced;
  return placed;
}

bool isSameFile(const struct stat& one, const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && st.st_dev == one.st_dev && st.st_ino == one.st_ino;
}

// Gives the target back what stood there before the file took its place.
void giveBack(Beside& file, const Placed& placed) {
  switch (placed.displaced) {
    case Displaced::Nothing:
      // Only the file the batch made goes: another program may have put its own there since.
      if (!isSameFile(placed.own, file.target)) break;
      // Back to the name the batch's record gives it, so that a crash from here
      // on finds it waiting there as the others given back.
      if (!placed.waitedAs.empty() &&
          renameat2(AT_FDCWD, file.target.c_str(), AT_FDCWD, placed.waitedAs.c_str(), RENAME_NOREPLACE) == 0)
        file.name = placed.waitedAs;
      else
        unlink(file.target.c_str());
      break;
    case Displaced::Swapped:
      renameat2(AT_FDCWD, file.name.c_str(), AT_FDCWD, file.target.c_str(), RENAME_EXCHANGE);
      break;
    case Displaced::Dropped:
      break;
  }
}

// Gives the flushed file a temporary name beside its target, if it has none.
bool nameBeside(Beside& file) {
  if (!file.name.empty()) return true;
  std::optional<std::string> name =
      takeFreeName(file.target, [&](const std::string& candidate) { return linkAs(file, candidate); });
  if (name) file.name = std::move(*name);
  return name.has_value();
}

// The target as a batch's record names it: by its name when it lies in the
// record's folder, else by its full path.
std::string recordedTarget(const std::string& recordFolder, const std::string& target) {
  if (folderOf(target) == recordFolder) return target.substr(target.rfind('/') + 1);
  if (target.front() == '/') return target;
  std::vector<char> here(PATH_MAX);
  return getcwd(here.data(), here.size()) ? std::string(here.data()) + "/" + target : std::string();
}

FileIdentity identityOf(const struct stat& st) { return {static_cast<std::uint64_t>(st.st_ino), st.st_size}; }

// What a batch's record says of each named, flushed file: where it goes, by
// which name it waits, and which file it replaces.
std::optional<std::vector<BatchEntry>> entriesOf(const std::string& recordFolder, const std::vector<Beside>& written) {
  std::vector<BatchEntry> entries;
  for (const Beside& file : written) {
    BatchEntry entry;
    entry.target = recordedTarget(recordFolder, file.target);
    entry.newName = file.name.substr(file.name.rfind('/') + 1);
    struct stat own {}, old {};
    const bool known = file.fd >= 0 ? fstat(file.fd, &own) == 0 : stat(file.name.c_str(), &own) == 0;
    if (entry.target.empty() || !known) return std::nullopt;
    entry.fresh = identityOf(own);
    if (lstat(file.target.c_str(), &old) == 0) entry.old = identityOf(old);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Flushes the record of a batch into `folder` under a free name of its own,
// which it gets only once whole. The record stays locked until the batch lets
// it go, so that no other start takes the batch for one cut short. Its flush
// also brings the names the batch gave before it to the disk: a journaling
// file system keeps the order of changes to names.
std::optional<std::string> writeBatchRecord(const std::string& folder, const std::string& text, Beside& record) {
  record = Beside(folder + "/korvale-batch");
  if (!createFor(record)) return std::nullopt;
  if (!writeAll(record.fd, text) || flock(record.fd, LOCK_EX) != 0 || fsync(record.fd) != 0) return std::nullopt;
  return takeFreeNameOf([&folder] { return folder + "/" + freshBatchRecordName(); },
                        [&](const std::string& candidate) { return linkAs(record, candidate); });
}

// Writes the data for `path`, flushes it and puts it in place in one step.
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
  for (std::size_t i = 0; i < files.size(); ++i) done[i] = startReplacement(written[i], files[i]);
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

bool replaceFilesTogether(std::span<const FileReplacement> files) {
  std::vector<Beside> written(files.size());
  // A target that is not a regular file would be swapped away with it.
  auto start = [](Beside& file, const FileReplacement& replacement) {
    return startReplacement(file, replacement) && (!file.targetTaken || isRegularFile(file.target));
  };
  bool whole = true;
  for (std::size_t i = 0; whole && i < files.size(); ++i) whole = start(written[i], files[i]);
  for (std::size_t i = 0; whole && i < files.size(); ++i) whole = finishBeside(written[i]);
  // One file takes its place in one step; several need the record to be
  // finished after a crash between two of them.
  Beside record;
  std::optional<std::string> recordName;
  if (whole && files.size() > 1) {
    for (std::size_t i = 0; whole && i < files.size(); ++i) whole = nameBeside(written[i]);
    const std::string recordFolder = folderOf(files.front().path);
    std::optional<std::vector<BatchEntry>> entries = whole ? entriesOf(recordFolder, written) : std::nullopt;
    if (entries) recordName = writeBatchRecord(recordFolder, composeBatchRecord(*entries), record);
    whole = recordName.has_value();
  }
  std::vector<Placed> placed;
  for (std::size_t i = 0; whole && i < files.size(); ++i) {
    std::optional<Placed> one = placeUndoably(written[i]);
    whole = one.has_value();
    if (one) placed.push_back(*one);
  }
  if (!whole)
    for (std::size_t i = placed.size(); i-- > 0;) giveBack(written[i], placed[i]);
  // All are in place or given back: the record goes before the names it lists,
  // and the flush of the folders below brings all of it to the disk in order.
  if (recordName) unlink(recordName->c_str());
  letGo(record);
  // Letting go drops what the swaps displaced, or the files given back.
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < written.size(); ++i) {
    letGo(written[i]);
    std::string folder = folderOf(written[i].target);
    if (i < placed.size() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  for (const std::string& folder : folders) syncFolder(folder);
  return whole;
}

bool createFileExclusive(const std::string& path, std::string_view data) {
  Beside file(path);
  if (!startBeside(file, data) || !finishBeside(file)) return false;
  // A link refuses an existing name, so nothing already there is ever replaced.
  bool placed = linkAs(file, path);
  letGo(file);
  if (placed) syncFolder(folderOf(path));
  return placed;
}

bool placeFile(const std::string& path, std::string_view data) {
  // Far down a tree the file, or the one written beside it, lies beyond the
  // path limit: then every step goes through one handle of the folder.
  const OpenablePath place(path, LeftoverGrowth);
  const std::string& file = place.path();
  // A link there is replaced itself: only a regular file asks for the right to write.
  struct stat st {};
  if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !mayReplace(file)) return false;
  return putInPlace(file, data);
}

bool isReplaceLeftover(std::string_view name) {
  if (name.size() <= LeftoverGrowth || name.front() != '.') return false;
  std::string_view tail = name.substr(name.size() - LeftoverLetters);
  return name.substr(name.size() - LeftoverLetters - LeftoverMark.size(), LeftoverMark.size()) == LeftoverMark &&
         isOfNameMarkLetters(tail);
}

bool isLeftoverOf(std::string_view name, std::string_view target) {
  const std::string stem = leftoverStem(target);
  return name.size() == stem.size() + LeftoverLetters && name.starts_with(stem) && isReplaceLeftover(name);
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
