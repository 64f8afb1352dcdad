#pragma once

#include <array>
#include <cstdint>

#include "engines/learning/feature_store.h"
#include "engines/learning/slot_table.h"

namespace korvale::orvund {

// Twelve stores of one kind, one per slot.
using StoreSet = std::array<FeatureStore, SlotCount>;

// The features of files learned as malicious ("Def/Orvund1.def" …) and as
// clean ("Def/WhiteLrn1.def" …). Held in memory from load to unload; between
// two loads the memory is the master copy and the files follow it.
StoreSet& blackStores();
StoreSet& whiteStores();

// Creates "Def" in the run directory when missing and replaces all 24 stores
// by their files' content; a file that cannot be read gives an empty store.
void loadStores();
// Makes all twelve files of the kind hold what memory holds, rewriting each
// one that holds anything else. A file that cannot be written keeps its old
// content whole; the next save writes it again. A file that was there at the
// last load but could not be read is never written.
void saveBlackStores();
void saveWhiteStores();
// Frees the stores' memory; writes nothing.
void releaseStores();

// The bytes of the 24 stores in memory, divided by 168 (one window per slot), rounded down.
std::int32_t featureCount();

}  // namespace korvale::orvund
