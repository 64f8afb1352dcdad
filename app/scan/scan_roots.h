#pragma once

#include <string>
#include <vector>

namespace korvale::app {

// The folders the next scan job walks, in order; filled by the scan commands
// and copied by startScanJob. GUI thread only.
extern std::vector<std::string> ScanRoots;

}  // namespace korvale::app
