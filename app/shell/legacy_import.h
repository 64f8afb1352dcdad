#pragma once

namespace korvale {

// Offers, at start, the data of an earlier version ("korvaletw" in the roaming
// application-data folder): its definitions ("VirusSS") are merged into or
// written over "Def", its quarantine files ("KtwBin") are moved into
// "QZVirBin", and the learning engine reads its stores again. When every file
// came over the old folder may then be deleted (a folder that is a link is
// deleted as the link alone); otherwise the user is told and it stays.
void importLegacyData();

}  // namespace korvale
