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

// Creates "Def" in the run directory when missing, finishes a save that was
// cut short between two of its files, and replaces all 24 stores by their
// files' content; a file that cannot be read gives an empty store.
void loadStores();
// The kinds of store, as a learn or unlearn call names those it changed.
enum StoreKind : unsigned { BlackKind = 1, WhiteKind = 2 };

// Makes the files of the given kinds hold what memory holds, all of them or
// none: each one that holds anything else is rewritten, and they are put in
// place only once every one is written. When they cannot all be, no file
// changes and memory takes those kinds back from their files (false), so that
// memory and files never disagree. A file that was there at the last load but
// could not be read is never written.
bool saveStores(unsigned kinds);
// Frees the stores' memory; writes nothing.
void releaseStores();

// The bytes of the 24 stores in memory, divided by 168 (one window per slot), rounded down.
std::int32_t featureCount();

}  // namespace korvale::orvund
