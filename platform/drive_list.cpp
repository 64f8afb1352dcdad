/*
 * Builds the drive list from a mount table: each line gives a device, mount point and type, the
 * escaped fields are unescaped, and the mount point is classified by its file system type and, for
 * block devices, by the removable flag under the sys root. A map keyed by mount point keeps one
 * entry per point, so later lines override or erase earlier ones. Because the map is ordered, the
 * list comes out sorted by path. "/" is seeded as fixed before the table is read.
 */
#include "platform/drive_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/file_io.h"

namespace korvale::platform {

namespace {

const std::set<std::string> kNetworkTypes = {"nfs",  "nfs4",   "cifs",   "smb3",      "smbfs",     "sshfs",
                                              "9p",   "afs",    "ncpfs",  "fuse.sshfs", "glusterfs", "ceph",
                                              "davfs", "fuse.rclone", "fuse.davfs2"};
const std::set<std::string> kOpticalTypes = {"iso9660", "udf"};

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(const std::string& field) {
  auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // The escape is read as three octal digits, so "\040" gives 0*64 + 4*8 + 0 = 32, a blank;
      // the check i + 3 < size ensures all three digits exist before they are read.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's name of a device node ("sdb1", "dm-0"), following /dev/mapper links.
std::string kernelName(const std::string& device) {
  // When realpath fails, the device path is used as given.
  char* resolved = realpath(device.c_str(), nullptr);
  std::string name = baseName(resolved ? std::string(resolved) : device);
  std::free(resolved);
  return name;
}

std::optional<bool> readRemovable(const std::string& sysRoot, const std::string& disk) {
  std::optional<std::string> text = readWholeFile(sysRoot + "/block/" + disk + "/removable");
  if (!text || text->empty()) return std::nullopt;
  return (*text)[0] == '1';
}

// A partition's flag is its disk's: sdb1 → sdb, mmcblk0p1 → mmcblk0, nvme0n1p2 → nvme0n1.
bool isRemovable(const std::string& sysRoot, const std::string& device) {
  std::string name = kernelName(device);
  if (std::optional<bool> flag = readRemovable(sysRoot, name)) return *flag;
  std::string disk = name;
  while (!disk.empty() && disk.back() >= '0' && disk.back() <= '9') disk.pop_back();
  if (std::optional<bool> flag = readRemovable(sysRoot, disk)) return *flag;
  // A "p" after a digit separates partition from disk, so "mmcblk0p" becomes "mmcblk0"; with no
  // readable flag anywhere the device counts as fixed.
  if (disk.size() > 1 && disk.back() == 'p' && disk[disk.size() - 2] >= '0' && disk[disk.size() - 2] <= '9') {
    disk.pop_back();
    if (std::optional<bool> flag = readRemovable(sysRoot, disk)) return *flag;
  }
  return false;
}

std::optional<DriveType> driveType(const std::string& device, const std::string& type, const std::string& sysRoot) {
  if (kNetworkTypes.count(type)) return DriveRemote;
  // "iso9660" is always a CD-ROM, but "udf" is one only on an "sr" device; otherwise it falls
  // through to the block-device check.
  if (kOpticalTypes.count(type) && (type == "iso9660" || baseName(device).rfind("sr", 0) == 0)) return DriveCdRom;
  // A real file system sits on a block device node; RAM and pseudo file
  // systems (tmpfs, proc, sysfs, overlay, cgroup …) name no device node.
  if (device.rfind("/dev/", 0) != 0) return std::nullopt;
  if (type == "tmpfs" || type == "ramfs" || type == "devtmpfs") return std::nullopt;
  return isRemovable(sysRoot, device) ? DriveRemovable : DriveFixed;
}

bool isFile(const std::string& path) {
  struct stat st {};
  // A failing stat counts as "not a file", so that mount point is still kept.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<Drive> readDrives(const std::string& mountTable, const std::string& sysRoot) {
  std::map<std::string, DriveType> drives;  // the last mount on a point is the one seen there
  drives["/"] = DriveFixed;
  std::optional<std::string> table = readWholeFile(mountTable);
  std::istringstream lines(table ? *table : std::string());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = unescape(point);
    // "/" is skipped so that it stays the seeded fixed drive; empty or relative points are
    // ignored.
    if (point.empty() || point.front() != '/' || point == "/") continue;
    while (point.size() > 1 && point.back() == '/') point.pop_back();
    std::optional<DriveType> kind = driveType(unescape(device), type, sysRoot);
    if (kind && !isFile(point)) {
      drives[point] = *kind;
    } else {
      // A later pseudo or file mount hides the earlier one, so "/dev/sdb1 /m ext4" followed by
      // "tmpfs /m tmpfs" leaves no entry for "/m".
      drives.erase(point);
    }
  }
  std::vector<Drive> list;
  for (const auto& [path, type] : drives) list.push_back({path, type});
  return list;
}

}  // namespace korvale::platform
