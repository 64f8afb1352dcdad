#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::platform {

// A regular file opened for reading. A folder, FIFO, socket or device is
// refused without ever blocking: those can hang a reader or never end. Opening
// costs one open and one fstat, whose size is kept: a scan opens every file
// three times, so each further system call per open shows in its speed.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The file's size when it was opened, or -1 when it is not open.
  std::int64_t size() const { return size_; }
  std::int64_t position() const { return position_; }
  bool atEnd() const { return position_ >= size_; }
  bool seek(std::int64_t offset);
  // Reads up to `count` bytes at the position; 0 at the end or on a read error.
  // Reading stops at the size the file had when it was opened, so the end
  // costs no further read.
  std::size_t read(void* buffer, std::size_t count);
  // Whether a read stopped on an error rather than at the end of the file.
  bool failed() const { return failed_; }

 private:
  std::int64_t size_ = -1;  // set by the open, so it comes before fd_
  int fd_ = -1;
  std::int64_t position_ = 0;
  bool failed_ = false;
};

// The size of a regular file, or nothing when the path names no regular file.
std::optional<std::int64_t> regularFileSize(const std::string& path);

// The whole content of a regular file, read to its end: the size a file
// reports is only a hint (files of /proc report 0 bytes, files of /sys 4096).
// Nothing when it cannot be read whole.
std::optional<std::string> readWholeFile(const std::string& path);

// A whole file in memory, in a block laid out for fast filling: a file of
// hundreds of MiB costs hundreds of thousands of page faults in small pages.
class FileContent {
 public:
  FileContent() = default;
  FileContent(char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

// Told, on the reading thread, of what has landed in the block: after each
// read how many bytes from its start are in place, and with `leaving` that the
// block is about to be let go (replaced by a larger one when the file is longer
// than it said, or freed when the read fails), `filled` then being the bytes
// that go on into the next block (none when the read fails); the watcher must
// be done with it when it returns. A block that is handed over whole is never left.
using PieceWatcher = std::function<void(const char* block, std::size_t filled, bool leaving)>;

// The whole content of a regular file, read to its end as readWholeFile does,
// for files too large for its string; nothing when it cannot be read whole.
// With a watcher, the file is read in pieces of 8 MiB, so that work on the
// first bytes can go on while the rest is read. `readOn` is asked between two
// pieces, never for a file that one read takes whole: false ends the read,
// and nothing is answered, as for a failed read.
std::optional<FileContent> loadWholeFile(const std::string& path, const PieceWatcher& watcher = {},
                                         const std::function<bool()>& readOn = {});

// Writes `data` into a file of its own beside the file, flushes it to disk and
// then puts it in place in one step, so the file holds either its old or its
// new content after a crash or a full disk. Until it is whole the new file has
// no name, so a crash leaves nothing of it; only where the file system has no
// unnamed files, or in the instant of the step itself, can it be left under a
// temporary name (see isReplaceLeftover). A file that is there keeps its
// permissions and owner, and is refused (false) when the user may not write
// into it. When `path` is a symbolic link, the file it names is replaced,
// beside itself, and the link stays. A new file is made as any program makes
// one: mode 0666 less the umask.
bool replaceFile(const std::string& path, std::string_view data);

struct FileReplacement {
  std::string path;
  std::string_view data;
};

// replaceFile for several files at once, each with the same promises and on
// its own: each is replaced or left as it was, and the answer says which, in
// order. All are written beside their targets first, then flushed, then put
// in place, and each folder is flushed once, so the disk is waited for once
// per file and once per folder rather than twice per file. Every file is held
// open until it is in place: a batch is a handful of files, not thousands.
std::vector<bool> replaceFiles(std::span<const FileReplacement> files);

// replaceFiles for files that hold one state together: all are replaced or
// none is. All are written and flushed first and put in place only when every
// one was; one that cannot be written, or put in place, leaves every target as
// it was and nothing beside them (false). A file takes its place by swapping
// names with what stood there, which is dropped only once the last one is in
// place, so a failure in the placing gives the earlier ones back. Where the
// file system cannot swap two names, a file replaces its target for good, and a
// failure after it leaves that one replaced. Before the first file of several
// is put in place, the new files get temporary names and a record of the batch
// (batch_record.h) is flushed into the folder of the first `path`: a crash in
// the placing leaves some replaced and some not, each whole, until
// finishInterruptedBatches on that folder puts the rest in place.
bool replaceFilesTogether(std::span<const FileReplacement> files);

// As replaceFile, but never replaces: false when `path` already exists (also
// as a link).
bool createFileExclusive(const std::string& path, std::string_view data);

// Puts a file of `data` at `path` as replaceFile does (written beside, flushed,
// then moved into place in one step), but treats `path` as a name: a symbolic
// link there is itself replaced, never written through. An existing file that
// the user may not write is refused, as writing into it would be; one that may
// keeps its permissions. A new file gets the usual mode, 0666 less the umask.
// The folder must exist; it may lie beyond the system's path limit.
bool placeFile(const std::string& path, std::string_view data);

// Whether a file name is one that the program gives a file of its own while it
// puts it in place: "." + the name + ".korvale-tmp-" + six letters or digits.
// Such a file left over was never put in place. No other name is one: a
// user's file is never taken for a leftover.
bool isReplaceLeftover(std::string_view name);
// Whether `name` is such a name for a file on its way to `target`, a name in
// the same folder.
bool isLeftoverOf(std::string_view name, std::string_view target);

bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool pathExists(const std::string& path);
// Whether the path itself is a symbolic link, whatever it points to.
bool isSymbolicLink(const std::string& path);
// Creates one folder; true when it exists as a folder afterwards.
bool ensureDirectory(const std::string& path);
bool removeFile(const std::string& path);

}  // namespace korvale::platform
