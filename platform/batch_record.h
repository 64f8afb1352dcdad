#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::platform {

// A file told apart from any other file of its folder by its inode and its
// size, both kept by the file system from one start of the system to the next.
struct FileIdentity {
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

// One file of a batch of files replaced together (replaceFilesTogether): its
// target, the temporary name beside the target that the new file bears until
// it takes the target's place, the new file, and what stood at the target.
struct BatchEntry {
  std::string target;   // a name in the record's folder, or a full path
  std::string newName;  // a name in the target's folder, of a leftover's form for that target
  FileIdentity fresh;
  std::optional<FileIdentity> old;  // nothing when no file stood at the target
};

// The record that a batch writes into the folder of its first file before it
// puts any file in place, so that a batch cut short can be finished from it.
// Its name is "." + "korvale-batch-" + six letters or digits, never one of a
// leftover's (isReplaceLeftover), and its text begins with a line of its own.
bool isBatchRecordName(std::string_view name);
std::string freshBatchRecordName();
std::string composeBatchRecord(const std::vector<BatchEntry>& entries);
// The entries of a record, or nothing when the text is not a whole record of
// the program's, or names a file outside what a batch may make.
std::optional<std::vector<BatchEntry>> parseBatchRecord(std::string_view text);

// Finishes every batch whose record the folder holds and whose writer has
// ended: each file of it that still bears its temporary name is put in its
// target's place, what the batch replaced is deleted, and the record with
// them. A file is only renamed or deleted when it is the one the record
// names; when any file of a batch is not, nothing of that batch is touched.
// A record whose files are all gone goes; a record that is not a whole one of
// the program's stays, as does everything it names.
void finishInterruptedBatches(const std::string& folder);

// The temporary names in the folder that a batch's record still needs (a
// batch still writing, or one that could not be finished): a sweep of
// leftovers keeps them.
std::vector<std::string> namesKeptByBatches(const std::string& folder);

}  // namespace korvale::platform
