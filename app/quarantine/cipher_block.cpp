#include "app/quarantine/cipher_block.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "app/quarantine/little_endian.h"
#include "platform/file_io.h"

namespace korvale::quarantine {

namespace {
constexpr std::size_t BlockSize = 8;
constexpr std::size_t LengthFieldSize = 4;

std::uint8_t* bytesOf(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// The block's size s and its length field n agree only when s is exactly the
// size that encipherBlock makes for n.
bool acceptableLength(std::int64_t length, std::int64_t size) {
  return length >= 1 && length <= size - 4 && size < length + 12;
}
}  // namespace

DesKeyBytes foldPasswordKey(std::string_view password) {
  DesKeyBytes key{};
  for (std::size_t i = 0; i < password.size(); ++i) key[i % 8] ^= static_cast<std::uint8_t>(password[i]);
  return key;
}

std::string encipherBlock(std::string_view data, std::string_view password) {
  // The reader takes the length field as a signed number; a larger one could never be read back.
  if (data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
  std::size_t total = (data.size() + LengthFieldSize + BlockSize - 1) / BlockSize * BlockSize;
  std::string block;
  try {
    block.reserve(total);
    appendLittleEndian32(block, static_cast<std::uint32_t>(data.size()));
    block.append(data);
    block.resize(total, '\0');
  } catch (const std::bad_alloc&) {
    return {};
  }
  DesCipher(foldPasswordKey(password)).encipher(bytesOf(block), total / BlockSize);
  return block;
}

std::string decipherBlock(std::string_view block, std::string_view password) {
  std::size_t size = block.size();
  if (size == 0 || size % BlockSize != 0) return {};
  std::string plain;
  try {
    plain.assign(block);
  } catch (const std::bad_alloc&) {
    return {};
  }
  DesCipher(foldPasswordKey(password)).decipher(bytesOf(plain), size / BlockSize);
  auto length = static_cast<std::int64_t>(static_cast<std::int32_t>(readLittleEndian32(plain)));
  auto s = static_cast<std::int64_t>(size);
  if (!acceptableLength(length, s)) return {};
  // Moving the data to the front in place spares a second copy of a large block.
  plain.erase(0, LengthFieldSize);
  plain.resize(static_cast<std::size_t>(length));
  return plain;
}

bool decipherFileInPieces(const std::string& path, std::string_view password,
                          const std::function<bool(std::string_view piece)>& sink) {
  constexpr std::size_t PieceSize = 64 * 1024;  // a multiple of the block size
  platform::InputFile file(path);
  std::int64_t size = file.isOpen() ? file.size() : -1;
  if (size <= 0 || size % static_cast<std::int64_t>(BlockSize) != 0) return false;
  DesCipher cipher(foldPasswordKey(password));
  std::string piece(static_cast<std::size_t>(std::min<std::int64_t>(size, PieceSize)), '\0');
  std::int64_t dataLeft = -1;  // unknown until the first block is deciphered
  // The zero bytes behind the data are not examined, so they need not be read.
  while (dataLeft != 0) {
    std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(PieceSize, size - file.position()));
    if (count == 0 || file.read(piece.data(), count) != count) return false;
    cipher.decipher(bytesOf(piece), count / BlockSize);
    std::string_view plain(piece.data(), count);
    if (dataLeft < 0) {
      dataLeft = static_cast<std::int32_t>(readLittleEndian32(plain));
      if (!acceptableLength(dataLeft, size)) return false;
      plain.remove_prefix(LengthFieldSize);
    }
    plain = plain.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(dataLeft, plain.size())));
    dataLeft -= static_cast<std::int64_t>(plain.size());
    if (!plain.empty() && !sink(plain)) return false;
  }
  return true;
}

}  // namespace korvale::quarantine
