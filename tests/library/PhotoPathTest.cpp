// Stored paths resolved below the Photos folder, and refused when they
// would lead anywhere else.
#include "library/PhotoPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/fixtures/IpodLibrary.h"

namespace {

// Checks which stored paths turn into files below a Photos folder and which come back as null.
// PhotoPathTest builds a small tree in a temporary folder for each test, with one file outside
// Photos that must stay unreachable, and passes good and bad paths to ThumbnailFile, Resolve and
// Components. LibraryOnAVolume asks the same one level up: a VolumeLayout arranges two separate
// folders, and the test compares what PhotosFolder and DatabaseFile return with the two flags of
// that layout.
class PhotoPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fixtures::MakeTempFolder("kp-photopath");
    fixtures::WriteFile(root + "/Photos/Thumbs/F1.ithmb", "x");
    fixtures::WriteFile(root + "/Photos/Full Resolution/2007/01/a.jpg", "x");
    fixtures::WriteFile(root + "/secret", "x");
    // The link makes Photos/Out/secret the same file as secret in root. A path through it contains
    // no "..", so its text alone cannot show that it leaves Photos.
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
  // The length 17 counts 10 characters, the NUL and 6 more. Without it the string would end at the
  // NUL and the test would ask for a plain "/Thumbs/F1".
  EXPECT_EQ(PhotoPath::ThumbnailFile(*photos, std::string("/Thumbs/F1\0.ithmb", 17)), nullptr);
}

TEST_F(PhotoPathTest, DeviceFormPaths) {
  auto ok = PhotoPath::Resolve(*photos, ":Full Resolution:2007:01:a.jpg", ':');
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->NativePath(), root + "/Photos/Full Resolution/2007/01/a.jpg");
  EXPECT_NE(PhotoPath::Resolve(*photos, "/Thumbs/F1.ithmb", '/'), nullptr);
  // In ":Thumbs/../..:secret" the separator is ':', so "Thumbs/../.." is a single component;
  // joined to Photos as it stands, it would lead to the secret file in root.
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
  // parts still holds the two names of the call before, and "a" comes ahead of the refused ".", so
  // an empty list shows that a refusal drops both old and partial results.
  EXPECT_FALSE(PhotoPath::Components(":a:.:b", ':', parts));
  EXPECT_TRUE(parts.empty());
}

// The Photos folder and the database are judged against the volume's own
// root: a link may lead elsewhere on the volume, never off it.
struct VolumeLayout {
  const char* label;
  std::function<void(const std::string& volume, const std::string& outside)> make;
  bool photosKept, databaseKept;
};

// GoogleTest finds this by the type's namespace and prints the label in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const VolumeLayout& v, std::ostream* os) { *os << v.label; }

class LibraryOnAVolume : public ::testing::TestWithParam<VolumeLayout> {
 protected:
  void SetUp() override {
    volume = fixtures::MakeTempFolder("kp-volume");
    outside = fixtures::MakeTempFolder("kp-outside");
    fixtures::WriteFile(outside + "/Photos/Photo Database", "mhfd");
  }
  void TearDown() override {
    fixtures::RemoveTree(volume);
    fixtures::RemoveTree(outside);
  }
  std::string volume, outside;
};

TEST_P(LibraryOnAVolume, StaysOnTheVolume) {
  GetParam().make(volume, outside);
  fw::FolderItem root(volume);
  EXPECT_EQ(PhotoPath::PhotosFolder(root) != nullptr, GetParam().photosKept);
  EXPECT_EQ(PhotoPath::DatabaseFile(root) != nullptr, GetParam().databaseKept);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LibraryOnAVolume,
    ::testing::Values(
        VolumeLayout{"Plain", [](const std::string& v, const std::string&) {
                       fixtures::WriteFile(v + "/Photos/Photo Database", "mhfd");
                     }, true, true},
        VolumeLayout{"PhotosLinkedOffTheVolume", [](const std::string& v, const std::string& o) {
                       std::filesystem::create_directory_symlink(o + "/Photos", v + "/Photos");
                     }, false, false},
        VolumeLayout{"DatabaseLinkedOffTheVolume", [](const std::string& v, const std::string& o) {
                       // create_symlink makes no parent folders, so Photos has to exist first. It
                       // stays a real folder here, and only the last step to the database leads
                       // away.
                       std::filesystem::create_directories(v + "/Photos");
                       std::filesystem::create_symlink(o + "/Photos/Photo Database", v + "/Photos/Photo Database");
                     }, true, false},
        VolumeLayout{"PhotosLinkedWithinTheVolume", [](const std::string& v, const std::string&) {
                       fixtures::WriteFile(v + "/Real/Photo Database", "mhfd");
                       std::filesystem::create_directory_symlink(v + "/Real", v + "/Photos");
                     }, true, true},
        VolumeLayout{"NoPhotosFolderYet", [](const std::string&, const std::string&) {}, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
