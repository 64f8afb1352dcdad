#include "engines/hash/hash_file.h"

#include <memory>

#include "common/host_program.h"
#include "common/texts.h"
#include "engines/hash/following_md5.h"
#include "engines/hash/md5.h"
#include "engines/hash/md5_hasher.h"
#include "platform/file_io.h"

namespace korvale::pellix {

TextResult hashFileStreamed(const std::string& path) {
  Md5Hasher hasher;
  if (!hasher.begin()) return TextResult::constant(EmptyDataMd5);
  {
    // A path that cannot be opened hashes no data at all.
    platform::InputFile file(path);
    if (file.isOpen()) {
      std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[StreamReadSize]);
      while (!file.atEnd()) {
        std::size_t got = file.read(block.get(), StreamReadSize);
        if (got == 0 || !hasher.addData(block.get(), static_cast<std::uint32_t>(got))) break;
        // Between two pieces only: a file of one piece costs no dispatch. A read
        // that the host asks to end gives what an unreadable file gives.
        if (!file.atEnd() && !engine::dispatchWindowMessages()) return TextResult::constant(EmptyDataMd5);
      }
    }
  }
  std::optional<std::string> text = hasher.finish();
  return text ? TextResult::made(std::move(*text)) : TextResult::none();
}

TextResult hashFileWhole(const std::string& path) {
  FollowingMd5 md5;
  std::optional<platform::FileContent> data = platform::loadWholeFile(
      path, [&](const char* block, std::size_t filled, bool leaving) { md5.landed(block, filled, leaving); },
      engine::dispatchWindowMessages);
  if (!data) return TextResult::constant(EmptyDataMd5);
  return TextResult::made(md5.finish(data->data(), data->size()));
}

TextResult hashFileAuto(const std::string& path) {
  std::optional<std::int64_t> size = platform::regularFileSize(path);
  if (size && *size >= StreamThreshold) return hashFileStreamed(path);
  return hashFileWhole(path);
}

}  // namespace korvale::pellix
