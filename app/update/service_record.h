#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvale::app {

// The fields of the update page that name the FTP account: 1 "Service",
// 2 user name, 3 host, 4 password, 5 any text (unused), more are ignored.
using UpdateServiceRecord = std::vector<std::string>;
inline constexpr std::size_t ServiceRecordFields = 5;

// The page's text (GBK bytes, as the server sent them) from its first
// "Service:" in any letter case to its end, or the whole page without one,
// split at every ":". Fields stay exactly as they stand, empty ones too;
// only an empty piece after the last ":" is dropped.
UpdateServiceRecord serviceRecordOf(std::string_view page);

}  // namespace korvale::app
