/*
 * Checks the list of volumes, the marking of remote folders and the parser for the Linux mount
 * table. The volume tests first count what the machine has mounted and then look at the indexes
 * after that count, where folders from KESTROVA_VOLUMES appear, so they do not depend on the
 * machine's own mounts. Remote folders come from a second variable. The parser is given a fixed
 * text and then the live table of the running process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using fwtest::ScopedSetting;

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fwtest::MakeFolder(dir_ / "iPodA");
    fwtest::MakeFolder(dir_ / "iPodB");
  }
  // The count of volumes the machine itself has mounted.
  static int SystemCount() {
    // Unsetting the variable keeps folders named in the outer environment out of the count. The
    // previous setting returns only after the count has been taken.
    ScopedSetting none("KESTROVA_VOLUMES", std::nullopt);
    return fw::VolumeCount();
  }
  fwtest::TempFolder dir_;
};

TEST_F(VolumeTest, RootComesFirstAndSettingFoldersLast) {
  const int base = SystemCount();
  ASSERT_GE(base, 1);
  EXPECT_EQ(fw::Volume(0)->NativePath(), "/");
  EXPECT_EQ(fw::VolumeName(0), "/");

  // The / operator binds tighter than +, so two full paths are joined by a colon. The slash at the
  // end of the second must not show up in its path or name.
  ScopedSetting volumes("KESTROVA_VOLUMES", dir_ / "iPodA" + ":" + dir_ / "iPodB/");
  ASSERT_EQ(fw::VolumeCount(), base + 2);
  EXPECT_EQ(fw::Volume(base)->NativePath(), dir_ / "iPodA");
  EXPECT_EQ(fw::Volume(base + 1)->NativePath(), dir_ / "iPodB");
  EXPECT_EQ(fw::VolumeName(base), "iPodA");
  EXPECT_EQ(fw::VolumeName(base + 1), "iPodB");
  // Child gives an item even though SetUp makes no folder of that name.
  EXPECT_TRUE(fw::Volume(base)->Child("iPod_Control"));
}

TEST_F(VolumeTest, ListIsTakenAfreshOnEveryCall) {
  const int base = SystemCount();
  {
    ScopedSetting volumes("KESTROVA_VOLUMES", dir_ / "iPodA");
    EXPECT_EQ(fw::VolumeCount(), base + 1);
  }
  EXPECT_EQ(fw::VolumeCount(), base);
  EXPECT_FALSE(fw::Volume(base));
  // Empty parts between colons are skipped, so this text with three colons adds just one volume.
  ScopedSetting volumes("KESTROVA_VOLUMES", "::" + dir_ / "iPodB" + ":");
  EXPECT_EQ(fw::VolumeCount(), base + 1);
  EXPECT_EQ(fw::VolumeName(base), "iPodB");
}

TEST_F(VolumeTest, IndexesOutsideTheListGiveNothing) {
  const int count = fw::VolumeCount();
  // One before the list, the first index past it, and one well beyond.
  for (int i : {-1, count, count + 10}) {
    EXPECT_FALSE(fw::Volume(i)) << i;
    EXPECT_EQ(fw::VolumeName(i), "") << i;
  }
}

TEST_F(VolumeTest, RemoteVolumeSettingMarksFoldersAndWhatIsInThem) {
  fwtest::MakeFolder(dir_ / "iPodA2");
  {
    ScopedSetting remote("KESTROVA_REMOTE_VOLUMES", std::nullopt);
    EXPECT_FALSE(fw::IsOnRemoteVolume(fw::FolderItem(dir_ / "iPodA")));
  }
  // The first entry matches nothing, so the folder is found only if the search goes on to the
  // second.
  ScopedSetting remote("KESTROVA_REMOTE_VOLUMES", "/nonexistent:" + dir_ / "iPodA");
  struct Case {
    std::string path;
    bool remote;
  };
  // The mark passes down to paths below the folder, existing or not, but never up to its parent.
  // The comparison is by whole path parts, so iPodA does not cover iPodA2.
  const Case cases[] = {
      {dir_ / "iPodA", true},
      {dir_ / "iPodA/iPod_Control", true},  // not created yet
      {dir_ / "iPodA/x/y/z", true},
      {dir_ / "iPodA2", false},  // shares only a prefix of the name
      {dir_ / "iPodB", false},
      {dir_.Path(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::IsOnRemoteVolume(fw::FolderItem(c.path)), c.remote) << c.path;
}

TEST(MountInfoTest, ParsesMountPointsAndTypes) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "97 22 8:17 / /media/me/JOHN\\040S\\040IPOD rw,nosuid shared:50 master:3 - vfat /dev/sdb1 rw,uid=1000\n"
      "98 22 0:50 / /mnt/share rw - nfs4 server:/export rw,vers=4.2\n"
      "99 22 0:51 /sub /run/media/me/net rw - fuse.sshfs me@host: rw\n"
      "garbage line\n"
      "100 22 0:52 / /broken rw no-dash-here ext4\n"
      "\n";
  auto entries = fw::internal::ParseMountInfo(text);
  // Four of the seven lines count. The optional fields before the lone dash vary from none to two,
  // so the type has to be found from the dash and not by a fixed position. The dashes inside
  // "no-dash-here" are no separator.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].mountPoint, "/");
  EXPECT_EQ(entries[0].fsType, "ext4");
  // The table writes a blank in a path as the octal escape \040.
  EXPECT_EQ(entries[1].mountPoint, "/media/me/JOHN S IPOD");
  EXPECT_EQ(entries[1].fsType, "vfat");
  EXPECT_EQ(entries[2].mountPoint, "/mnt/share");
  EXPECT_EQ(entries[2].fsType, "nfs4");
  EXPECT_EQ(entries[3].mountPoint, "/run/media/me/net");
  EXPECT_EQ(entries[3].fsType, "fuse.sshfs");
}

TEST(MountInfoTest, NetworkFileSystemTypes) {
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs", "9p", "ceph"})
    EXPECT_TRUE(fw::internal::IsNetworkFileSystem(t)) << t;
  // Neither a known beginning nor a shared family is enough: "nfsd" and plain "fuse" are local
  // although "nfs" and "fuse.sshfs" are not.
  for (const char* t : {"ext4", "vfat", "exfat", "hfsplus", "fuseblk", "fuse", "tmpfs", "overlay", "", "nfsd"})
    EXPECT_FALSE(fw::internal::IsNetworkFileSystem(t)) << t;
}

TEST(MountInfoTest, RealTableParsesAndHoldsTheRoot) {
  // Files under /proc report a size of 0, so ReadAll has to read to the end instead of relying on
  // the size.
  auto text = fw::FolderItem("/proc/self/mountinfo").ReadAll();
  auto entries = fw::internal::ParseMountInfo(text);
  ASSERT_FALSE(entries.empty());
  bool root = false;
  for (const auto& e : entries) root = root || e.mountPoint == "/";
  EXPECT_TRUE(root);
}

}  // namespace
