/*
 * Builds the per-user update folder under the temporary folder and returns it only once
 * ensurePrivateFolder accepts it.
 */
#include "app/update/update_folder.h"

#include "platform/known_folders.h"
#include "platform/private_folder.h"

namespace korvale::app {

std::optional<std::string> updateFolder() {
  std::string temp = platform::environmentFolder("temp");
  if (temp.empty()) return std::nullopt;
  std::string folder = temp + "/korvale-update-" + platform::userId();
  if (!platform::ensurePrivateFolder(folder)) return std::nullopt;
  return folder;
}

}  // namespace korvale::app
