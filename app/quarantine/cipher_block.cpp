#include "app/quarantine/cipher_block.h"

#include <cstdint>
#include <limits>
#include <new>

#include "app/quarantine/little_endian.h"

namespace korvale::quarantine {

namespace {
constexpr std::size_t BlockSize = 8;
constexpr std::size_t LengthFieldSize = 4;

std::uint8_t* bytesOf(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }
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
  if (length < 1 || length > s - 4 || s >= length + 12) return {};
  // Moving the data to the front in place spares a second copy of a large block.
  plain.erase(0, LengthFieldSize);
  plain.resize(static_cast<std::size_t>(length));
  return plain;
}

}  // namespace korvale::quarantine
