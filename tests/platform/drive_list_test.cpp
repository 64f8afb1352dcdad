/*
 * Checks readDrives, which turns a mount table and a block-device folder into a list of mount
 * points with drive types sorted by path. The first two tests hand it a made-up table and folder
 * tree. The third parses this machine's own mount table independently and classifies it by rules
 * repeated in the test, so the library and the test must agree on every real mount.
 */
#include "platform/drive_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/files.h"

namespace korvale::platform {
namespace {

// Keeps only path and type, so EXPECT_EQ compares just these two fields of each drive.
std::vector<std::pair<std::string, int>> asPairs(const std::vector<Drive>& drives) {
  std::vector<std::pair<std::string, int>> pairs;
  for (const Drive& drive : drives) pairs.emplace_back(drive.path, drive.type);
  return pairs;
}

// A machine with a USB stick, a fixed data disk, an empty CD drive, a network
// share, a RAM disk and the usual pseudo file systems.
TEST(DriveList, MountTableMapsToDriveTypes) {
  test::ScratchFolder folder;
  std::string sys = folder / "sys";
  // A made-up block folder in which only sdb's removable file holds "1", so the stick's partition
  // sdb1 must be traced to disk sdb to count as removable.
  mkdir(sys.c_str(), 0755);
  mkdir((sys + "/block").c_str(), 0755);
  for (const char* disk : {"sda", "sdb", "nvme0n1"}) mkdir((sys + "/block/" + disk).c_str(), 0755);
  test::writeFile(sys + "/block/sda/removable", "0\n");
  test::writeFile(sys + "/block/sdb/removable", "1\n");
  test::writeFile(sys + "/block/nvme0n1/removable", "0\n");
  std::string table = folder / "mounts";
  // The table mixes pseudo and memory file systems with real disks, an escaped space (\040) in a
  // mount point, a duplicated /home line, a garbage line and an empty line.
  test::writeFile(table,
                  "overlay / overlay rw,relatime 0 0\n"
                  "proc /proc proc rw 0 0\n"
                  "sysfs /sys sysfs rw 0 0\n"
                  "udev /dev devtmpfs rw 0 0\n"
                  "devpts /dev/pts devpts rw 0 0\n"
                  "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                  "tmpfs /run tmpfs rw 0 0\n"
                  "ramfs /mnt/ram ramfs rw 0 0\n"
                  "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                  "/dev/nvme0n1p2 /data ext4 rw 0 0\n"
                  "/dev/sda3 /home ext4 rw 0 0\n"
                  "/dev/sr0 /media/cdrom udf ro 0 0\n"
                  "server:/export /net/share nfs4 rw 0 0\n"
                  "//nas/public /net/smb cifs rw 0 0\n"
                  "/dev/sda3 /home ext4 rw 0 0\n"
                  "garbage\n"
                  "\n");
  // Pseudo, tmpfs and ramfs mounts are dropped; /home appears once; "\040" becomes a space; the
  // unknown udf on sr0 counts as a CD (5) and nfs4/cifs as remote (4); the overlay at "/" is fixed
  // (3).
  EXPECT_EQ(asPairs(readDrives(table, sys)),
            (std::vector<std::pair<std::string, int>>{{"/", 3},
                                                      {"/data", 3},
                                                      {"/home", 3},
                                                      {"/media/cdrom", 5},
                                                      {"/media/usb stick", 2},
                                                      {"/net/share", 4},
                                                      {"/net/smb", 4}}));
}

// With no table at all, the root is still listed as fixed.
TEST(DriveList, RootIsListedEvenWithoutATable) {
  test::ScratchFolder folder;
  EXPECT_EQ(asPairs(readDrives(folder / "missing", folder / "sys")),
            (std::vector<std::pair<std::string, int>>{{"/", 3}}));
}

// The mount table of this machine, parsed here on its own: each line's device,
// mount point (with \ooo escapes) and type; the last mount on a point counts.
std::map<std::string, std::pair<std::string, std::string>> mountsOfThisMachine() {
  std::map<std::string, std::pair<std::string, std::string>> mounts;
  std::istringstream table(test::readFile("/proc/self/mounts"));
  auto unescape = [](std::string field) {
    // Each backslash and its three octal digits become one character: "\040" gives stoi("040", 8)
    // = 32, a space.
    for (std::size_t at; (at = field.find('\\')) != std::string::npos;)
      field.replace(at, 4, 1, static_cast<char>(std::stoi(field.substr(at + 1, 3), nullptr, 8)));
    return field;
  };
  std::string device, point, type, rest;
  // Reads device, point and type and drops the rest of the line; reading stops at the first line
  // missing these fields.
  while (table >> device >> point >> type && std::getline(table, rest)) {
    point = unescape(point);
    // Strips a trailing slash, but never from "/" itself.
    if (point.size() > 1 && point.back() == '/') point.pop_back();
    // Keyed by mount point, so a later line for the same point replaces an earlier one.
    mounts[point] = {unescape(device), type};
  }
  return mounts;
}

// Whether the kernel marks the disk under a device node removable: the
// device's own folder in /sys/class/block, or its disk's for a partition.
bool removableDisk(const std::string& device) {
  std::error_code error;
  // Resolves links such as by-uuid names to the real device node; any failure counts as not
  // removable.
  std::filesystem::path node = std::filesystem::canonical(device, error);
  if (error) return false;
  std::filesystem::path folder = std::filesystem::canonical("/sys/class/block" / node.filename(), error);
  if (error) return false;
  // A partition's folder has no removable file, so its parent (the whole disk's folder) is read
  // instead.
  if (!std::filesystem::exists(folder / "removable")) folder = folder.parent_path();
  // True only when the file's content starts with '1'.
  return test::readFile(folder / "removable").rfind('1', 0) == 0;
}

TEST(DriveList, ThisMachinesMountTableGivesEveryDriveThePlatformRulesKeep) {
  ASSERT_FALSE(mountsOfThisMachine().empty()) << "this machine has a mount table";
  const std::set<std::string> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "9p", "afs", "ncpfs",
                                         "fuse.sshfs", "glusterfs", "ceph", "davfs", "fuse.rclone", "fuse.davfs2"};
  std::vector<std::pair<std::string, int>> expected = {{"/", DriveFixed}};
  for (const auto& [point, mount] : mountsOfThisMachine()) {
    const auto& [device, type] = mount;
    // Skips the root (already expected), points that are not absolute paths, and files mounted
    // over files.
    if (point == "/" || point.front() != '/' || std::filesystem::is_regular_file(point)) continue;
    if (network.count(type)) {
      expected.emplace_back(point, DriveRemote);
    } else if (type == "iso9660" || (type == "udf" && device.find("/sr") != std::string::npos)) {
      expected.emplace_back(point, DriveCdRom);
    } else if (device.rfind("/dev/", 0) == 0 && type != "tmpfs" && type != "ramfs" && type != "devtmpfs") {
      expected.emplace_back(point, removableDisk(device) ? DriveRemovable : DriveFixed);
    }
  }
  // Sorted because readDrives lists its drives by path, as the first test's expected order shows.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(asPairs(readDrives()), expected);
}

}  // namespace
}  // namespace korvale::platform
