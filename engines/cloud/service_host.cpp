/*
 * Holds the service host in a function-local static that loadServiceHost sets from the
 * environment.
 */
#include "engines/cloud/service_host.h"

#include <cstdlib>

namespace korvale::quilmer {

namespace {
std::string& host() {
  static std::string value = DefaultServiceHost;
  return value;
}
}  // namespace

void loadServiceHost() {
  const char* chosen = std::getenv(ServiceHostVariable);
  // An unset or empty variable gives the default.
  host() = chosen && *chosen ? chosen : DefaultServiceHost;
}

const std::string& serviceHost() { return host(); }

}  // namespace korvale::quilmer
