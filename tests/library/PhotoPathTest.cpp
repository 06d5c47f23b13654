// Stored paths resolved below the Photos folder, and refused when they
// would lead anywhere else.
#include "library/PhotoPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/IpodLibrary.h"

namespace {

class PhotoPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fixtures::MakeTempFolder("kp-photopath");
    fixtures::WriteFile(root + "/Photos/Thumbs/F1.ithmb", "x");
    fixtures::WriteFile(root + "/Photos/Full Resolution/2007/01/a.jpg", "x");
    fixtures::WriteFile(root + "/secret", "x");
    std::filesystem::create_directory_symlink(root, root + "/Photos/Out");
    photos = std::make_shared<fw::FolderItem>(root + "/Photos");
  }
  void TearDown() override { fixtures::RemoveTree(root); }
  std::string root;
  fw::Ref<fw::FolderItem> photos;
};

TEST_F(PhotoPathTest, ThumbnailPaths) {
  auto ok = PhotoPath::ThumbnailFile(*photos, "/Thumbs/F1.ithmb");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->NativePath(), root + "/Photos/Thumbs/F1.ithmb");
  // Field 1 is not part of the path; a missing file still resolves.
  EXPECT_NE(PhotoPath::ThumbnailFile(*photos, "x/Thumbs/F1.ithmb"), nullptr);
  EXPECT_NE(PhotoPath::ThumbnailFile(*photos, "/Thumbs/F9.ithmb"), nullptr);
  for (const char* bad : {"", "F1.ithmb", "/Thumbs", "/../secret", "/Thumbs/..", "/./F1.ithmb", "//F1.ithmb",
                          "/Thumbs/", "/Out/secret"})
    EXPECT_EQ(PhotoPath::ThumbnailFile(*photos, bad), nullptr) << bad;
  EXPECT_EQ(PhotoPath::ThumbnailFile(*photos, std::string("/Thumbs/F1\0.ithmb", 17)), nullptr);
}

TEST_F(PhotoPathTest, DeviceFormPaths) {
  auto ok = PhotoPath::Resolve(*photos, ":Full Resolution:2007:01:a.jpg", ':');
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->NativePath(), root + "/Photos/Full Resolution/2007/01/a.jpg");
  EXPECT_NE(PhotoPath::Resolve(*photos, "/Thumbs/F1.ithmb", '/'), nullptr);
  for (const char* bad : {"", ":", "::Thumbs:F1.ithmb", ":Thumbs::F1.ithmb", ":..:secret", ":Out:secret",
                          ":Thumbs/../..:secret", ":Thumbs:F1.ithmb:"})
    EXPECT_EQ(PhotoPath::Resolve(*photos, bad, ':'), nullptr) << bad;
}

TEST_F(PhotoPathTest, ComponentsOfStoredForms) {
  std::vector<std::string> parts;
  ASSERT_TRUE(PhotoPath::Components(":Thumbs:F1024_1.ithmb", ':', parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"Thumbs", "F1024_1.ithmb"}));
  ASSERT_TRUE(PhotoPath::Components("Thumbs:F1.ithmb", ':', parts));
  EXPECT_EQ(parts.size(), 2u);
  EXPECT_FALSE(PhotoPath::Components(":a:.:b", ':', parts));
  EXPECT_TRUE(parts.empty());
}

}  // namespace
