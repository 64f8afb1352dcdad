#include "engines/learning/block_reader.h"

#include <algorithm>
#include <cstring>

#include "common/host_program.h"
#include "engines/learning/feature_window.h"

namespace korvale::orvund {

namespace {

constexpr std::int64_t kPiece = std::int64_t{1} << 20;
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
// The bytes before a block that a window ending in it may reach back to.
constexpr std::int64_t kHistory = static_cast<std::int64_t>(FeatureWindowSize) - 1;

}  // namespace

BlockReader::BlockReader(platform::InputFile& file, std::int64_t firstBlock)
    : file_(file), length_(file.size()), bufferStart_(0), blockStart_(firstBlock), nextBlock_(firstBlock) {
  // One piece and what a refill keeps, never more than the file holds.
  const std::int64_t most = kPiece + kHistory + static_cast<std::int64_t>(BlockSize);
  capacity_ = static_cast<std::size_t>(std::clamp<std::int64_t>(length_, 0, most));
  buffer_.reset(new std::uint8_t[capacity_]);
}

const std::uint8_t* BlockReader::head(std::size_t count) {
  if (filled_ == 0 && bufferStart_ == 0) refill(kFirstPiece);
  return bufferStart_ == 0 && filled_ >= count ? buffer_.get() : nullptr;
}

std::size_t BlockReader::next() {
  blockStart_ = nextBlock_;
  if (blockStart_ >= length_) return 0;
  const std::int64_t bufferEnd = bufferStart_ + static_cast<std::int64_t>(filled_);
  if (blockStart_ + static_cast<std::int64_t>(BlockSize) > bufferEnd && bufferEnd < length_ && !refill(capacity_))
    return 0;
  const std::int64_t held = bufferStart_ + static_cast<std::int64_t>(filled_) - blockStart_;
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(held, 0, BlockSize));
  nextBlock_ = blockStart_ + static_cast<std::int64_t>(count);
  return count;
}

// Keeps the block's unread bytes and the 13 before it, and reads on after
// them, at most `most` bytes.
bool BlockReader::refill(std::size_t most) {
  const std::int64_t end = bufferStart_ + static_cast<std::int64_t>(filled_);
  // From the second piece on, as the first may already hold a small file whole.
  if (end >= kPiece && !engine::dispatchWindowMessages()) {
    stopped_ = true;
    return false;
  }
  const std::int64_t keepFrom = std::clamp(blockStart_ - kHistory, bufferStart_, end);
  const auto kept = static_cast<std::size_t>(end - keepFrom);
  std::memmove(buffer_.get(), buffer_.get() + (keepFrom - bufferStart_), kept);
  bufferStart_ = keepFrom;
  file_.seek(end);
  filled_ = kept + file_.read(buffer_.get() + kept, std::min(capacity_ - kept, most));
  return true;
}

}  // namespace korvale::orvund
