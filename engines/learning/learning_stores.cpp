#include "engines/learning/learning_stores.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/engine_frame.h"
#include "platform/batch_record.h"
#include "platform/file_io.h"

namespace korvale::orvund {

namespace {

StoreSet emptyStores() {
  return []<std::size_t... slot>(std::index_sequence<slot...>) {
    return StoreSet{FeatureStore(probeEndByte(slot))...};
  }(std::make_index_sequence<SlotCount>{});
}

std::string definitionFolder() { return engine::runDirectory() + "/Def"; }

std::string blackFile(std::size_t slot) { return definitionFolder() + "/Orvund" + std::to_string(slot + 1) + ".def"; }

std::string whiteFile(std::size_t slot) {
  return definitionFolder() + "/WhiteLrn" + std::to_string(slot + 1) + ".def";
}

// The slots whose file was there at the last load but could not be read.
using UnreadFiles = std::array<bool, SlotCount>;
UnreadFiles blackUnread{}, whiteUnread{};

void loadSet(StoreSet& stores, UnreadFiles& unread, std::string (*fileOf)(std::size_t)) {
  for (std::size_t slot = 0; slot < SlotCount; ++slot) {
    std::optional<std::string> content = platform::readWholeFile(fileOf(slot));
    unread[slot] = !content && platform::pathExists(fileOf(slot));
    stores[slot].replace(content ? std::move(*content) : std::string());
  }
}

// Whether the file holds exactly these bytes, read to its end: then rewriting
// it would change nothing a reader can see. Compared block by block, as a
// store may be large.
bool holdsExactly(const std::string& path, std::string_view bytes) {
  // The size alone tells apart a store that a learn call has changed.
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (platform::regularFileSize(path) != size) return false;
  platform::InputFile file(path);
  if (!file.isOpen() || file.size() != size) return false;
  std::array<char, 65536> block;
  std::size_t compared = 0;
  while (std::size_t got = file.read(block.data(), block.size())) {
    if (got > bytes.size() - compared || bytes.compare(compared, got, block.data(), got) != 0) return false;
    compared += got;
  }
  return !file.failed() && compared == bytes.size();
}

// The files of the kind that do not hold their store. A file that could not
// be read is left out: what was learned in it is not in memory, so writing
// memory over it would lose it. A file that already holds its store
// (unchanged since the last save or load, and untouched since) needs no
// rewrite.
void addChanged(std::vector<platform::FileReplacement>& changed, const StoreSet& stores, const UnreadFiles& unread,
                std::string (*fileOf)(std::size_t)) {
  for (std::size_t slot = 0; slot < SlotCount; ++slot) {
    if (unread[slot]) continue;
    std::string file = fileOf(slot);
    if (!holdsExactly(file, stores[slot].bytes())) changed.push_back({std::move(file), stores[slot].bytes()});
  }
}

// Plain pointers, not static objects: a program that ends with exit() runs the
// static destructors before the library's unload routine, which would then
// release the stores a second time.
StoreSet* black = nullptr;
StoreSet* white = nullptr;

StoreSet& made(StoreSet*& stores) {
  if (!stores) stores = new StoreSet(emptyStores());
  return *stores;
}

}  // namespace

StoreSet& blackStores() { return made(black); }

StoreSet& whiteStores() { return made(white); }

void loadStores() {
  platform::ensureDirectory(definitionFolder());
  // A save cut short between two of its files is finished before any is read.
  platform::finishInterruptedBatches(definitionFolder());
  loadSet(blackStores(), blackUnread, blackFile);
  loadSet(whiteStores(), whiteUnread, whiteFile);
}

bool saveStores(unsigned kinds) {
  std::vector<platform::FileReplacement> changed;
  if (kinds & BlackKind) addChanged(changed, blackStores(), blackUnread, blackFile);
  if (kinds & WhiteKind) addChanged(changed, whiteStores(), whiteUnread, whiteFile);
  // Some files of a kind replaced and some not would leave a learned file half
  // in the stores, and memory ahead of them all.
  if (platform::replaceFilesTogether(changed)) return true;
  if (kinds & BlackKind) loadSet(blackStores(), blackUnread, blackFile);
  if (kinds & WhiteKind) loadSet(whiteStores(), whiteUnread, whiteFile);
  return false;
}

void releaseStores() {
  delete black;
  black = nullptr;
  delete white;
  white = nullptr;
}

std::int32_t featureCount() {
  std::int64_t total = 0;
  for (const FeatureStore& store : blackStores()) total += static_cast<std::int64_t>(store.bytes().size());
  for (const FeatureStore& store : whiteStores()) total += static_cast<std::int64_t>(store.bytes().size());
  const std::int64_t count = total / (static_cast<std::int64_t>(SlotCount) * FeatureWindowSize);
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace korvale::orvund
