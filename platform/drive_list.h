#pragma once

#include <string>
#include <vector>

// The drives of this platform: mount points stand in for drive letters.
namespace korvale::platform {

// Drive types as the rest of the system counts them.
enum DriveType : int {
  DriveRemovable = 2,
  DriveFixed = 3,
  DriveRemote = 4,
  DriveCdRom = 5,
};

struct Drive {
  std::string path;  // the mount point, "/" or without a trailing "/"
  DriveType type;
};

// The drives of a mount table (lines of device, mount point, type, …), each
// mount point once and sorted by path. "/" is always a fixed drive; block-device
// file systems are fixed or removable (as `sysRoot`/block/<disk>/removable
// says), optical ones CD-ROM, network ones remote. RAM and pseudo file systems,
// types that cannot be told, and mount points that are files are left out.
std::vector<Drive> readDrives(const std::string& mountTable = "/proc/self/mounts",
                              const std::string& sysRoot = "/sys");

}  // namespace korvale::platform
