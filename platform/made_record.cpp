#include "platform/made_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"

namespace korvale::platform {

namespace {

constexpr char FileMark = 'f', FolderMark = 'd';

}  // namespace

// Each path comes after the mark of its kind and is ended by a zero byte,
// which no path holds; the end of a record that a kill cut short has none
// and is left out.
bool addToMadeRecord(const std::string& record, const MadePath& made) {
  if (made.path.find('\0') != std::string::npos) return false;
  int fd = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string entry = (made.folder ? FolderMark : FileMark) + made.path + '\0';
  struct stat before {};
  bool added = fstat(fd, &before) == 0;
  // One write: a kill leaves all of it or none. What a short one (a full
  // disk) left goes again, or the next path would be read as its end.
  if (added && ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
    added = false;
    (void)ftruncate(fd, before.st_size);
  }
  return ::close(fd) == 0 && added;
}

std::vector<MadePath> madeRecordPaths(const std::string& record) {
  std::vector<MadePath> paths;
  std::optional<std::string> text = readWholeFile(record);
  if (!text) return paths;
  for (std::size_t start = 0, end; (end = text->find('\0', start)) != std::string::npos; start = end + 1) {
    char mark = (*text)[start];
    if (end > start + 1 && (mark == FileMark || mark == FolderMark))
      paths.push_back({text->substr(start + 1, end - start - 1), mark == FolderMark});
  }
  return paths;
}

// unlink takes no folder, and rmdir only an empty folder.
void removeMadePath(const MadePath& made) {
  if (made.folder)
    ::rmdir(made.path.c_str());
  else
    ::unlink(made.path.c_str());
}

}  // namespace korvale::platform
