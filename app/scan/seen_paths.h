#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/scan/path_hash.h"

namespace korvale::app {

// The paths a scan job has queued, kept as a keyed 128-bit hash each instead
// of their text: 16 bytes a path in an open-addressed table. The key is drawn
// at random for every set, so no one can make up two paths that collide, and
// among 10^9 paths two collide by chance with a probability below 10^-20.
class SeenPaths {
 public:
  SeenPaths();
  explicit SeenPaths(const HashKey& key);
  // Adds the path; false when it was added before.
  bool insert(std::string_view path);
  std::size_t size() const { return used_; }

 private:
  void grow();
  Hash128& slotFor(const Hash128& hash);

  HashKey key_;
  std::vector<Hash128> slots_;  // all zero: a free slot
  std::size_t used_ = 0;
};

}  // namespace korvale::app
