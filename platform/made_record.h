#pragma once

#include <string>
#include <vector>

// A record of the files and folders that a piece of work makes, kept in a
// file of its own while the work runs. Each path is added before what it
// names is made, so a run killed at any moment leaves a record of all it
// made (and perhaps of one thing it was about to make), and the next run can
// remove what the killed one made, and nothing else.
namespace korvale::platform {

// A recorded path: a file (or link) or a folder.
struct MadePath {
  std::string path;
  bool folder = false;
};

// Adds `made` to the record `record`, which is made (mode 0600) when missing;
// true when it is in the record now. A caller that gets false makes nothing:
// it could not be removed after a kill.
bool addToMadeRecord(const std::string& record, const MadePath& made);

// The paths in the record, in the order added; one whose adding a kill cut
// short is not among them. Empty when there is no record.
std::vector<MadePath> madeRecordPaths(const std::string& record);

// Removes what one recorded path names when it is what was recorded: a file
// or a link (never what it points to), or a folder when it is empty.
void removeMadePath(const MadePath& made);

}  // namespace korvale::platform
