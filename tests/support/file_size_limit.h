#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace korvale::test {

// While it lives, no file that this process writes grows beyond `bytes`: a
// write that would pass the limit fails, as on a full disk (SIGXFSZ is ignored
// meanwhile). For a process whose threads a forked child would not have, such
// as a program with its window; runWithFileSizeLimit forks instead.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &signalBefore_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    sigaction(SIGXFSZ, &signalBefore_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit holds: any user may lower their own.
  bool set() const { return set_; }

 private:
  rlimit before_{};
  struct sigaction signalBefore_ {};
  bool set_ = false;
};

}  // namespace korvale::test
