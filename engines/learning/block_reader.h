#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_io.h"

namespace korvale::orvund {

inline constexpr std::size_t BlockSize = 1024;

// Hands out a file's bytes front to back in blocks of 1024 bytes (fewer only
// in the last one), while it reads the file in pieces of 1 MiB: a file costs a
// handful of reads instead of one per block. The 13 bytes before the current
// block stay at hand, so a FeatureWindow that ends in the block is taken from
// memory without reading the file again.
// Between two pieces the host program's window messages are dispatched (the
// reader runs on its GUI thread), and the reading stops once the host asks the
// call to end.
class BlockReader {
 public:
  // Blocks begin at `firstBlock`, which is at least 13, and end at the size
  // that the file had when it was opened.
  BlockReader(platform::InputFile& file, std::int64_t firstBlock);

  // The file's first `count` bytes, or null when it holds fewer. They come with
  // the first read, which takes at most 64 KiB: a small file is read whole by
  // it, and a large one that is turned away after its first bytes costs little.
  const std::uint8_t* head(std::size_t count);
  // Moves to the next block and answers how many bytes it holds: 0 at the end
  // of the file, after a failed read or once the reading was stopped.
  std::size_t next();
  // Whether the reading stopped before the end of the file because the host
  // asked the call to end.
  bool stopped() const { return stopped_; }
  const std::uint8_t* block() const { return at(blockStart_); }
  // The byte at a file offset within the current block or the 13 bytes before it.
  const std::uint8_t* at(std::int64_t offset) const { return buffer_.get() + (offset - bufferStart_); }

 private:
  // False, reading nothing, once the host asks the call to end.
  bool refill(std::size_t most);

  platform::InputFile& file_;
  const std::int64_t length_;
  std::size_t capacity_;
  // Left uninitialised: only bytes read from the file are ever looked at.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int64_t bufferStart_;  // the file offset of buffer_[0]
  std::size_t filled_ = 0;
  std::int64_t blockStart_;
  std::int64_t nextBlock_;
  bool stopped_ = false;
};

}  // namespace korvale::orvund
