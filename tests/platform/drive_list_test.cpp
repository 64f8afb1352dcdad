#include "platform/drive_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"

namespace korvale::platform {
namespace {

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
  mkdir(sys.c_str(), 0755);
  mkdir((sys + "/block").c_str(), 0755);
  for (const char* disk : {"sda", "sdb", "nvme0n1"}) mkdir((sys + "/block/" + disk).c_str(), 0755);
  test::writeFile(sys + "/block/sda/removable", "0\n");
  test::writeFile(sys + "/block/sdb/removable", "1\n");
  test::writeFile(sys + "/block/nvme0n1/removable", "0\n");
  std::string table = folder / "mounts";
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
  EXPECT_EQ(asPairs(readDrives(table, sys)),
            (std::vector<std::pair<std::string, int>>{{"/", 3},
                                                      {"/data", 3},
                                                      {"/home", 3},
                                                      {"/media/cdrom", 5},
                                                      {"/media/usb stick", 2},
                                                      {"/net/share", 4},
                                                      {"/net/smb", 4}}));
}

TEST(DriveList, RootIsListedEvenWithoutATable) {
  test::ScratchFolder folder;
  EXPECT_EQ(asPairs(readDrives(folder / "missing", folder / "sys")),
            (std::vector<std::pair<std::string, int>>{{"/", 3}}));
}

TEST(DriveList, ThisMachineHasItsRoot) {
  std::vector<Drive> drives = readDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front().path, "/");
  for (const Drive& drive : drives) {
    EXPECT_NE(drive.path, "/proc");
    EXPECT_NE(drive.path, "/sys");
  }
}

}  // namespace
}  // namespace korvale::platform
