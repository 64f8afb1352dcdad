#pragma once

namespace korvale {

// Offers, at start, the data of an earlier version ("korvaletw" in the roaming
// application-data folder): its definitions ("VirusSS") are merged into or
// written over "Def", its quarantine files ("KtwBin") are moved into
// "QZVirBin", and the old folder may then be deleted: only when every file
// came over, and a folder that is a link is deleted as the link alone.
void importLegacyData();

}  // namespace korvale
