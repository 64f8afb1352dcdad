#include "engines/hash/following_md5.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace korvale::pellix {

namespace {

// A file that ends before this never costs a thread.
constexpr std::size_t FollowFrom = std::size_t{8} << 20;
// The most the second thread hashes before it looks whether to stop: a read
// that fails, or that ends because the host asks the call to end, must not
// wait for the second thread to catch up with it.
constexpr std::size_t HashStep = std::size_t{8} << 20;

}  // namespace

FollowingMd5::~FollowingMd5() { stopFollowing(); }

void FollowingMd5::landed(const char* block, std::size_t filled, bool leaving) {
  if (leaving) {
    stopFollowing(filled);
    return;
  }
  if (!tried_ && filled >= FollowFrom) {
    tried_ = true;
    try {
      follower_ = std::thread([this] { follow(); });
    } catch (const std::system_error&) {
      // No thread to be had: the whole content is hashed at the end.
    }
  }
  if (!follower_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    block_ = block;
    filled_ = filled;
  }
  wake_.notify_one();
}

std::string FollowingMd5::finish(const char* data, std::size_t size) {
  stopFollowing();
  if (size > hashed_) md5_.update(data + hashed_, size - hashed_);
  std::uint8_t digest[16];
  md5_.final(digest);
  return hexDigest(digest, sizeof digest);
}

void FollowingMd5::follow() {
  for (;;) {
    const char* block;
    std::size_t upTo;
    bool stop;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || filled_ > hashed_; });
      block = block_;
      upTo = std::min(filled_, hashed_ + HashStep);
      stop = stop_;
    }
    if (upTo > hashed_) {
      md5_.update(block + hashed_, upTo - hashed_);
      hashed_ = upTo;
    } else if (stop) {
      return;
    }
  }
}

void FollowingMd5::stopFollowing(std::size_t needed) {
  if (!follower_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    filled_ = std::min(filled_, needed);
  }
  wake_.notify_one();
  follower_.join();
}

}  // namespace korvale::pellix
