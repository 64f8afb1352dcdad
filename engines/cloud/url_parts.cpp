#include "engines/cloud/url_parts.h"

#include "engines/cloud/decimal_text.h"
#include "engines/cloud/gbk_text.h"

namespace korvale::quilmer {

namespace {

constexpr std::string_view Scheme = "http://";

std::size_t schemeLength(std::string_view url) {
  return url.size() >= Scheme.size() && findText(url.substr(0, Scheme.size()), Scheme) == 0 ? Scheme.size() : 0;
}

// The host part with its port, as the URL spells it.
std::string_view hostWithPort(std::string_view url) {
  std::string_view rest = url.substr(schemeLength(url));
  return rest.substr(0, rest.find('/'));
}

}  // namespace

std::string urlHostOf(std::string_view url) {
  std::string_view host = hostWithPort(url);
  host = host.substr(0, host.find(':'));
  std::string lowered(host);
  for (std::size_t i = 0; i < lowered.size(); i += characterLength(lowered, i))
    if (lowered[i] >= 'A' && lowered[i] <= 'Z') lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
  return lowered;
}

int urlPortOf(std::string_view url) {
  std::string_view host = hostWithPort(url);
  std::size_t colon = host.find(':');
  return colon == std::string_view::npos ? 80 : leadingInteger(host.substr(colon + 1));
}

std::string urlPathOf(std::string_view url) {
  // Looked for after the scheme: a host such as "tp" would otherwise be found inside "http://".
  std::size_t host = findText(url, urlHostOf(url), schemeLength(url));
  std::size_t slash = host == NotFound ? std::string_view::npos : url.find('/', host);
  return slash == std::string_view::npos ? std::string("/") : std::string(url.substr(slash));
}

}  // namespace korvale::quilmer
