/*
 * Tests the compressed block format: an 8-byte header holding a 4-byte magic and a 32-bit
 * little-endian stored length, then a zlib stream. Round trips check the header bytes and the
 * data. A shared list of broken blocks must each unpack to the empty string, which is how refusal
 * shows. The limit of twice the stored length on output is probed for whole unpacking and for
 * PieceUnpacker, which must agree at every piece size. A lazily mapped area checks that oversized
 * data is neither packed nor enciphered.
 */
#include "app/quarantine/compressed_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <vector>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/little_endian.h"
#include "tests/support/files.h"

namespace korvale::quarantine {
namespace {

// A block with any stored length in front of the stream of `data`.
std::string blockWithLength(std::string_view data, std::uint32_t storedLength) {
  // Keeps the packed stream from byte 8 on and puts a header with storedLength in front of it. The
  // stream stays valid while the length field says anything.
  std::string block = packCompressedBlock(data);
  std::string header;
  appendLittleEndian32(header, CompressedBlockMagic);
  appendLittleEndian32(header, storedLength);
  return header + block.substr(8);
}

TEST(CompressedBlock, EmptyDataIsTheBareHeaderAndUnpacksToNothing) {
  const std::string empty = packCompressedBlock("");
  // Zero-length data packs to the header alone, with length 0 and no stream. Its unpacked "" is
  // the same value a refusal gives.
  EXPECT_EQ(empty, std::string("\x0D\x0F\x3E\x03\x00\x00\x00\x00", 8));
  EXPECT_EQ(unpackCompressedBlock(empty), "");
}

TEST(CompressedBlock, RoundTripsWithMagicLengthAndADefaultLevelZlibStream) {
  const std::string inputs[] = {"x", std::string(100000, '\0'), test::randomBytes(70000, 3),
                                "||||分隔符||||" + test::randomBytes(5000, 4)};
  for (const std::string& data : inputs) {
    std::string block = packCompressedBlock(data);
    ASSERT_GE(block.size(), 10u);
    EXPECT_EQ(block.substr(0, 4), "\x0D\x0F\x3E\x03");
    EXPECT_EQ(readLittleEndian32(block.substr(4)), data.size());
    // zlib header: deflate with a 32 KiB window, default level.
    EXPECT_EQ(block.substr(8, 2), "\x78\x9C");
    EXPECT_EQ(unpackCompressedBlock(block), data);
  }
}

struct BlockCase {
  const char* what;
  std::string block;
};

// Blocks of 3000 random bytes that no reader may accept.
std::vector<BlockCase> refusedBlocks() {
  const std::string data = test::randomBytes(3000, 9);
  const std::string good = packCompressedBlock(data);
  std::string badMagic = good;
  badMagic[3] = '\x04';
  std::string badChecksum = good;
  // Flips the low bit of the last byte, which falls in the zlib stream's closing Adler-32
  // checksum.
  badChecksum.back() ^= 1;
  return {
      {"shorter than the header", good.substr(0, 7)},
      {"bad magic", badMagic},
      {"stored length 0", blockWithLength(data, 0)},
      {"stored length 2^30", blockWithLength(data, 1u << 30)},
      {"stored length 2^32 - 1", blockWithLength(data, 0xFFFFFFFFu)},
      {"stream cut short", good.substr(0, good.size() - 5)},
      {"no stream", good.substr(0, 8)},
      {"bad checksum", badChecksum},
      {"no zlib header", good.substr(0, 8) + good.substr(10)},
  };
}

TEST(CompressedBlock, UnpackRefusesBadHeadersAndStreams) {
  for (const BlockCase& c : refusedBlocks()) EXPECT_EQ(unpackCompressedBlock(c.block), "") << c.what;
}

TEST(CompressedBlock, OutputMayDifferFromTheStoredLengthUpToTwiceIt) {
  const std::string data = test::randomBytes(100, 5);
  // 100 output bytes: a stored 49 allows 98 and is refused, 50 allows exactly 100, and 1000 allows
  // more than are produced. Bytes after the stream are ignored.
  EXPECT_EQ(unpackCompressedBlock(blockWithLength(data, 49)), "") << "more than twice the stored length";
  EXPECT_EQ(unpackCompressedBlock(blockWithLength(data, 50)), data) << "exactly twice";
  EXPECT_EQ(unpackCompressedBlock(blockWithLength(data, 1000)), data) << "fewer bytes than stored";
  EXPECT_EQ(unpackCompressedBlock(packCompressedBlock(data) + "trailing bytes"), data);
}

// The data of a block fed to a PieceUnpacker `pieceSize` bytes at a time; "" when refused.
std::string unpackInPieces(std::string_view block, std::size_t pieceSize) {
  PieceUnpacker unpacker;
  std::string data;
  auto keep = [&data](std::string_view piece) {
    data.append(piece);
    return true;
  };
  // substr clamps the last piece to what remains. A false from feed is a refusal, and complete()
  // must still accept the end of the block.
  for (std::size_t at = 0; at < block.size(); at += pieceSize)
    if (!unpacker.feed(block.substr(at, pieceSize), keep)) return "";
  return unpacker.complete() ? data : "";
}

// The quarantine list unpacks piece by piece what a restore unpacks whole: both
// must accept and refuse the same blocks, the limit of twice the stored length
// included, wherever the pieces happen to end.
TEST(CompressedBlock, UnpackingInPiecesAgreesWithUnpackingWhole) {
  const std::string data = test::randomBytes(3000, 9);
  const std::string zeros(300000, '\0');
  std::vector<BlockCase> cases = refusedBlocks();
  cases.insert(cases.end(), {
      {"random data", packCompressedBlock(data)},
      {"compressible data", packCompressedBlock(zeros)},
      {"one byte over twice the stored length", blockWithLength(data + "x", 1500)},
      {"exactly twice the stored length", blockWithLength(data, 1500)},
      {"exactly twice, compressible", blockWithLength(zeros, 150000)},
      {"one byte over twice, compressible", blockWithLength(zeros + '\0', 150000)},
      {"fewer bytes than stored", blockWithLength(data, 100000)},
      {"trailing bytes", packCompressedBlock(data) + "trailing bytes"},
  });
  for (const BlockCase& c : cases) {
    const std::string whole = unpackCompressedBlock(c.block);
    // A piece size of block.size() + 1 feeds the whole block in one call.
    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, c.block.size() + 1})
      EXPECT_TRUE(unpackInPieces(c.block, pieceSize) == whole) << c.what << ", pieces of " << pieceSize;
  }
}

// An untouched, lazily mapped area: sizes beyond the format's fields without using the memory.
struct HugeArea {
  explicit HugeArea(std::size_t size) : size(size) {
    // Anonymous, private, read-only pages with no swap reserved read as zeros and take memory only
    // when touched. A failed mapping leaves MAP_FAILED, which the test checks first.
    address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~HugeArea() {
    if (address != MAP_FAILED) munmap(address, size);
  }
  std::string_view view() const { return {static_cast<const char*>(address), size}; }
  std::size_t size;
  void* address;
};

TEST(CompressedBlock, DataTheReaderWouldRefuseIsNeverPacked) {
  HugeArea area(std::size_t{1} << 31);
  ASSERT_NE(area.address, MAP_FAILED);
  // 2^30 bytes, a stored length the reader refuses in refusedBlocks, must pack to "". The whole
  // 2^31-byte area must also fail to encipher.
  EXPECT_EQ(packCompressedBlock(area.view().substr(0, std::size_t{1} << 30)), "");
  EXPECT_EQ(encipherBlock(area.view(), "password"), "");
}

}  // namespace
}  // namespace korvale::quarantine
