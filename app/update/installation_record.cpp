#include "app/update/installation_record.h"

#include <vector>

#include "platform/file_io.h"
#include "platform/made_record.h"

namespace korvale::app {

namespace {

std::string recordIn(const std::string& folder) { return folder + "/" + InstallationRecordName; }

// Only the names an installation makes: the record names nothing else,
// whatever a damaged record holds.
bool madeByInstallations(const std::string& name) {
  if (name == "tw_update.zip" || name == "update.bat" || name == "tw_update") return true;
  if (!name.starts_with("tw_update/")) return false;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    std::string piece = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

// The record holds names within the folder, so it stays true wherever the
// temporary folder is found the next time.
bool noteMadeByInstallation(const std::string& folder, const std::string& path, bool isFolder) {
  if (!path.starts_with(folder + "/")) return false;
  std::string name = path.substr(folder.size() + 1);
  return madeByInstallations(name) && platform::addToMadeRecord(recordIn(folder), {name, isFolder});
}

void removeWhatInstallationsMade(const std::string& folder) {
  std::vector<platform::MadePath> made = platform::madeRecordPaths(recordIn(folder));
  for (auto entry = made.rbegin(); entry != made.rend(); ++entry)
    if (madeByInstallations(entry->path)) platform::removeMadePath({folder + "/" + entry->path, entry->folder});
  platform::removeFile(recordIn(folder));
}

}  // namespace korvale::app
