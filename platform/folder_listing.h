#pragma once

#include <string>
#include <vector>

namespace korvale::platform {

struct FolderEntry {
  enum Kind { File, Folder, Other };
  std::string name;  // without the folder part
  // File: a regular file (also through a link). Folder: a real folder, never a
  // link to one, so walks cannot loop. Other: devices, FIFOs, sockets, links
  // to folders and broken links, which nobody reads.
  Kind kind = Other;
};

// The entries of a folder in the order the file system returns them, hidden
// ones included, without "." and ".."; empty when it cannot be listed.
std::vector<FolderEntry> listFolder(const std::string& folder);

// Deletes a folder with everything in it, depth first; links are removed, never
// followed: a `folder` that is itself a link is removed as the link alone.
// False when anything remained.
bool removeFolderTree(const std::string& folder);

// Finishes the batches of files that the program left half in place in the
// folder (finishInterruptedBatches), then deletes the regular files that it
// left under its own temporary names (isReplaceLeftover) when it ended during
// a write, but for those a batch's record still needs; nothing else, and
// nothing that a link names.
void removeReplaceLeftovers(const std::string& folder);

// Moves a file: renamed in one step when source and target share a file
// system; otherwise the target is written whole in one step and only then is
// the source deleted. An existing target is replaced.
bool moveFile(const std::string& from, const std::string& to);

}  // namespace korvale::platform
