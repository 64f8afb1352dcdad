#pragma once

#include <string>
#include <string_view>
#include <vector>

// Quarantine files made and inspected by hand, beside the writer under test.
namespace korvale::quarantine::testing {

inline constexpr char DefaultPassword[] = "wub9384 glenmoat pastquer!!";

// The run directory's quarantine folder, created when missing.
std::string quarantineFolder();
// The names in the quarantine folder, sorted.
std::vector<std::string> quarantineNames();
// Removes every file of the quarantine folder.
void emptyQuarantineFolder();

// Writes record bytes as a quarantine file, compressed and enciphered under `password`.
void writeSealedRecord(const std::string& path, std::string_view record,
                       std::string_view password = DefaultPassword);

}  // namespace korvale::quarantine::testing
