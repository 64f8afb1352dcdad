/*
 * Sorts names case-insensitively through QString. Each name is converted once and paired with its
 * original bytes, and those bytes settle ties.
 */
#include "platform/ui/name_order.h"

#include <QString>

#include <algorithm>
#include <utility>

#include "platform/ui/control_state.h"

namespace korvale::platform::ui {

void sortByName(std::vector<std::string>& names) {
  // Each name's text is made once, not at every comparison.
  std::vector<std::pair<QString, std::string>> keyed;
  keyed.reserve(names.size());
  // The names are moved out and refilled in sorted order by the last loop.
  for (std::string& name : names) keyed.emplace_back(detail::toQt(name), std::move(name));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    int order = QString::compare(a.first, b.first, Qt::CaseInsensitive);
    // Ties follow byte order: "Readme" comes before "readme", since 'R' sorts before 'r'.
    return order != 0 ? order < 0 : a.second < b.second;
  });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace korvale::platform::ui
