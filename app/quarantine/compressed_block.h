#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/zlib_stream.h"

namespace korvale::quarantine {

// The middle layer of a quarantine file: the magic 0x033E0F0D and the data's
// length, both 32-bit little-endian, then a zlib stream of the data.
inline constexpr std::uint32_t CompressedBlockMagic = 0x033E0F0Du;

// Stored lengths from here on are refused by the reader, so the writer never makes them.
inline constexpr std::uint64_t CompressedLengthLimit = std::uint64_t{1} << 30;

// The block of `data`; empty on failure.
std::string packCompressedBlock(std::string_view data);

// The data of a block; empty when the block is not acceptable.
std::string unpackCompressedBlock(std::string_view block);

// Unpacks a block that arrives piece by piece, with the acceptance rules of
// unpackCompressedBlock, handing the data on in pieces instead of keeping it:
// the memory it takes does not grow with the stored length.
class PieceUnpacker {
 public:
  using Sink = platform::zlib::PieceInflater::Sink;

  // False once the block is not acceptable or the sink answered false.
  bool feed(std::string_view piece, const Sink& sink);
  // Whether the block so far is a whole, acceptable one.
  bool complete() const;

 private:
  std::string header_;  // magic and stored length, as they arrive
  std::unique_ptr<platform::zlib::PieceInflater> inflater_;
};

}  // namespace korvale::quarantine
