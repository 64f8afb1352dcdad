#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engines/hash/md5.h"

namespace korvale::pellix {

// The MD5 of a block that is still being filled: once a large file has shown
// its first piece, a second thread hashes each piece as soon as it has landed,
// so reading the file into fresh memory and hashing it overlap instead of
// following each other.
class FollowingMd5 {
 public:
  FollowingMd5() = default;
  ~FollowingMd5();
  FollowingMd5(const FollowingMd5&) = delete;
  FollowingMd5& operator=(const FollowingMd5&) = delete;

  // The reader's watcher of its pieces (see platform::PieceWatcher).
  void landed(const char* block, std::size_t filled, bool leaving);
  // The digest text of the whole content once it is read; what the second
  // thread has not hashed yet is hashed here.
  std::string finish(const char* data, std::size_t size);

 private:
  void follow();
  // Waits until the second thread has hashed the first `needed` bytes that
  // landed (all of them by default) and has ended.
  void stopFollowing(std::size_t needed = SIZE_MAX);

  std::mutex mutex_;
  std::condition_variable wake_;
  const char* block_ = nullptr;  // under mutex_
  std::size_t filled_ = 0;       // under mutex_
  bool stop_ = false;            // under mutex_
  // The second thread's while it runs, the reader's before and after.
  Md5 md5_;
  std::size_t hashed_ = 0;
  std::thread follower_;
  bool tried_ = false;  // reader only: a follower is started at most once
};

}  // namespace korvale::pellix
