#pragma once

#include <string>

namespace korvale::test {

// Makes a file that may be neither written nor deleted while the object
// lives: immutable for root, whom modes do not stop, and otherwise read-only
// together with its folder.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  // Whether the file system let the file be locked.
  bool locked() const { return locked_; }

 private:
  bool setImmutable(bool on) const;
  std::string path_, folder_;
  bool immutable_ = false;
  bool locked_ = false;
};

}  // namespace korvale::test
