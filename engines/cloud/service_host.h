#pragma once

#include <string>

namespace korvale::quilmer {

// The file-reputation service. Nothing answers at this name, so out of the box
// every lookup comes back safe.
inline constexpr char DefaultServiceHost[] = "cloud.korvale.invalid";
// Names another service host ("host" or "host:port") for tests and operators.
inline constexpr char ServiceHostVariable[] = "KORVALE_CLOUD_HOST";

// Reads the service host once, when the library loads.
void loadServiceHost();
const std::string& serviceHost();

}  // namespace korvale::quilmer
