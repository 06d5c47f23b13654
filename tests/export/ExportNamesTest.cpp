/*
 * Checks how photo and album names are turned into one path component, and how an album gets its
 * subfolder in the export destination. The plain tests pass strings to ReplaceChars, OneComponent
 * and NumberedName and compare whole results or, where a cut falls inside a character, check
 * length, ending and UTF-8 form. The folder tests work in a real temporary folder and take the
 * names from the album table in Module1. Those settings are global to the process, so a test that
 * changes them holds a SettingsGuard.
 */
#include "export/ExportNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

namespace fs = std::filesystem;

// Puts back every setting and table these tests change.
class SettingsGuard {
 public:
  // The values are taken when the guard is made, so it must exist before a test's first assignment
  // to Module1. A guard made later would put back the test's own values.
  SettingsGuard()
      : changeChars_(Module1::ChangeCharsForPC),
        folderType_(Module1::CopyDestFolderType),
        totalAlbums_(Module1::totalAlbums),
        albumNames_(Module1::aAlbumNames) {}
  ~SettingsGuard() {
    Module1::ChangeCharsForPC = changeChars_;
    Module1::CopyDestFolderType = folderType_;
    Module1::totalAlbums = totalAlbums_;
    Module1::aAlbumNames = albumNames_;
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  bool changeChars_;
  int32_t folderType_;
  int32_t totalAlbums_;
  fw::Array<std::string> albumNames_;
};

// Whether s is well-formed UTF-8 (no cut character at either end).
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the number of continuation bytes; 9 marks a byte that
    // can't start a character. For the euro sign's E2, E2 & F0 is E0, so two more must follow.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    // With the euro sign cut to two bytes, i + extra is 0 + 2 and the size is 2, so the function
    // returns before s[2] is read.
    if (extra == 9 || i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kEuro = "\xE2\x82\xAC";  // three bytes

struct ReplaceCase {
  const char* why;
  std::string name;
  bool changeChars;
  std::string expected;
};

TEST(ExportNames, ReplaceCharsTable) {
  SettingsGuard guard;
  // Only the first and the last character count as edges: "..." gives "_._", and in " .x"
  // replacing the space doesn't make the dot a new edge. A reserved name gets '_' appended only if
  // the whole name matches, so "con.jpg" and "com10" stay. The modifier circumflex is two bytes,
  // CB 86, but becomes one '_'. Literals are split after it because a following 'b' would be read
  // as another hex digit, and names with a NUL byte need an explicit length.
  const std::vector<ReplaceCase> cases = {
      {"one dot", ".", true, "_"},
      {"one space", " ", true, "_"},
      {"two dots", "..", true, "__"},
      {"dot then space", ". ", true, "__"},
      {"space then dot", " .", true, "__"},
      {"three dots: only the outer two", "...", true, "_._"},
      {"leading space then dot keeps the dot", " .x", true, "_.x"},
      {"inner dots and spaces stay", "a. .b", true, "a. .b"},
      {"setting off: edges still replaced", " a.", false, "_a_"},
      {"setting off: ':' and '?' stay, '/' is never a name's", "a/b:c?", false, "a_b:c?"},
      {"setting off: no reserved names", "con", false, "con"},
      {"setting off: parentheses stay", "(a)", false, "(a)"},
      {"parentheses and '[' go, ']' stays", "(a)[b]", true, "_a__b]"},
      {"apostrophe and double quote", "it's \"x\"", true, "it_s _x_"},
      {"every one of the twenty", "\\/*?\"<>|$&()[{;~`':\xCB\x86", true, std::string(20, '_')},
      {"others stay", "]}^#%!@+=,", true, "]}^#%!@+=,"},
      {"reserved name in capitals keeps them", "NUL", true, "NUL_"},
      {"reserved in mixed case", "LpT9", true, "LpT9_"},
      {"reserved name with an extension", "con.jpg", true, "con.jpg"},
      {"reserved name and a further digit", "com10", true, "com10"},
      {"AUX is not on the list", "aux", true, "aux"},
      {"modifier circumflex goes, ASCII '^' stays", "a\xCB\x86" "b^c", true, "a_b^c"},
      {"the circumflex's first byte alone stays", "a\xCB" "b", true, "a\xCB" "b"},
      {"empty, setting on", "", true, "_"},
      {"empty, setting off", "", false, "_"},
      {"'..' with the setting off", "..", false, "__"},
      {"NUL byte", std::string("a\0b", 3), false, "a_b"},
      {"NUL byte, setting on", std::string("\0", 1), true, "_"},
      {"non-ASCII letters stay", "\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) {
    Module1::ChangeCharsForPC = c.changeChars;
    EXPECT_EQ(ExportNames::ReplaceChars(c.name), c.expected) << c.why;
  }
}

TEST(ExportNames, LongNameIsShortenedKeepingExtensionAndCharacters) {
  SettingsGuard guard;
  // 99 three-byte characters and ".jpg": 301 bytes; 251 bytes of stem would
  // cut the 84th character in two.
  const std::string stem = Repeat(kEuro, 99);
  const std::string name = stem + ".jpg";
  ASSERT_EQ(name.size(), 301u);
  for (bool changeChars : {false, true}) {
    Module1::ChangeCharsForPC = changeChars;
    const std::string out = ExportNames::ReplaceChars(name);
    EXPECT_LE(out.size(), ExportNames::kMaxNameBytes);
    // Of the 255 bytes allowed, 4 go to ".jpg" and 251 are left, which hold 83 whole characters
    // (249 bytes). The result is 253 bytes, two under the limit.
    EXPECT_GE(out.size(), ExportNames::kMaxNameBytes - 2);
    EXPECT_TRUE(EndsWith(out, ".jpg")) << out;
    EXPECT_TRUE(ValidUtf8(out));
    EXPECT_EQ(stem.compare(0, out.size() - 4, out, 0, out.size() - 4), 0) << "not a prefix of the stem";
  }
}

TEST(ExportNames, OneComponentLengths) {
  const std::string exact = std::string(251, 'a') + ".jpg";
  EXPECT_EQ(ExportNames::OneComponent(exact), exact);

  const std::string over = std::string(252, 'a') + ".jpg";
  EXPECT_EQ(ExportNames::OneComponent(over), std::string(251, 'a') + ".jpg");

  // No dot: cut at the limit.
  EXPECT_EQ(ExportNames::OneComponent(std::string(300, 'b')), std::string(255, 'b'));

  // A "extension" too long to be one is cut like the rest.
  const std::string longTail = "x." + std::string(298, 'c');
  EXPECT_EQ(ExportNames::OneComponent(longTail), longTail.substr(0, 255));

  // A four-byte character across the limit goes whole.
  const std::string emoji = "\xF0\x9F\x93\xB7";
  // 'a' and 62 emoji make 249 bytes; the 63rd would end at byte 253 and cross the 251 left for the
  // stem. The whole name is then 253 bytes.
  const std::string out = ExportNames::OneComponent("a" + Repeat(emoji, 70) + ".jpg");
  EXPECT_LE(out.size(), ExportNames::kMaxNameBytes);
  EXPECT_TRUE(EndsWith(out, ".jpg"));
  EXPECT_TRUE(ValidUtf8(out));
}

TEST(ExportNames, OneComponentOfBrokenUtf8IsStillAName) {
  // Continuation bytes only, then a dot: no character boundary to cut at.
  const std::string broken = std::string(300, '\x80') + ".";
  // A cut that steps back over continuation bytes until it finds a first byte would use up the
  // whole stem here and leave just ".", which names the folder itself.
  const std::string out = ExportNames::OneComponent(broken);
  EXPECT_NE(out, ".");
  EXPECT_NE(out, "..");
  EXPECT_LE(out.size(), ExportNames::kMaxNameBytes);
  // Three bytes is the most that cutting before a character of up to four bytes needs to give up.
  EXPECT_GE(out.size(), ExportNames::kMaxNameBytes - 3);

  const std::string twoDots = std::string(300, '\xBF') + "..";
  const std::string out2 = ExportNames::OneComponent(twoDots);
  EXPECT_NE(out2, ".");
  EXPECT_NE(out2, "..");
  EXPECT_LE(out2.size(), ExportNames::kMaxNameBytes);
}

TEST(ExportNames, NumberedName) {
  struct Case {
    std::string name;
    int n;
    std::string expected;
  };
  // The number goes before the last dot, so "a.tar.gz" becomes "a.tar 2.gz". A dot in first place
  // starts no extension, and it stays here although ReplaceChars replaces a dot at an edge.
  const std::vector<Case> cases = {
      {"IMG_1.jpg", 2, "IMG_1 2.jpg"},
      {"IMG_1.jpg", 10, "IMG_1 10.jpg"},
      {"IMG", 3, "IMG 3"},
      {"a.tar.gz", 2, "a.tar 2.gz"},
      {".hidden", 2, ".hidden 2"},
      {"a/b.jpg", 2, "a_b 2.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportNames::NumberedName(c.name, c.n), c.expected) << c.name;

  // A name already at the limit makes room for the number.
  const std::string full = std::string(251, 'a') + ".jpg";
  EXPECT_EQ(ExportNames::NumberedName(full, 2), std::string(249, 'a') + " 2.jpg");

  const std::string out = ExportNames::NumberedName(Repeat(kEuro, 99) + ".jpg", 12);
  // " 12.jpg" is 7 bytes, so 248 are left; 82 characters fill 246 of them and the 83rd is dropped
  // whole.
  EXPECT_LE(out.size(), ExportNames::kMaxNameBytes);
  EXPECT_TRUE(EndsWith(out, " 12.jpg")) << out;
  EXPECT_TRUE(ValidUtf8(out));
}

// Gives a test an empty destination folder and a table of three albums, with folder type 1, under
// which CreateEnclosingFolderStructure makes a subfolder for the album.
class ExportNamesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fixtures::MakeTempFolder("kp-export-names");
    // The destination lies one level below the temporary folder, so that something made beside it
    // through ".." shows up in root_ and is still removed by TearDown.
    dest_ = root_ + "/dest";
    fs::create_directory(dest_);
    destination_ = std::make_shared<fw::FolderItem>(dest_);
    Module1::CopyDestFolderType = 1;
    Module1::ChangeCharsForPC = true;
    Module1::totalAlbums = 3;
    // Redim takes the highest index, so this makes room for albums 0 to 2.
    Module1::aAlbumNames.Redim(2);
    Module1::aAlbumNames(0) = "Photo Library";
    Module1::aAlbumNames(1) = "Trip: day (1)?";
    Module1::aAlbumNames(2) = "Home";
  }
  void TearDown() override { fixtures::RemoveTree(root_); }

  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }

  // As a member it is built before SetUp changes the settings, and it puts them back after
  // TearDown.
  SettingsGuard guard_;
  std::string root_, dest_;
  fw::Ref<fw::FolderItem> destination_;
};

TEST_F(ExportNamesFolder, AlbumSubfolderIsMadeUnderItsSafeName) {
  auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, 1);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->NativePath(), dest_ + "/Trip_ day _1__");
  EXPECT_TRUE(fs::is_directory(folder->NativePath()));

  // Made again when it went away between two photos.
  fs::remove(folder->NativePath());
  auto again = ExportNames::CreateEnclosingFolderStructure(destination_, 1);
  ASSERT_TRUE(again);
  EXPECT_TRUE(fs::is_directory(again->NativePath()));
  EXPECT_EQ(Entries(dest_).size(), 1u);
}

TEST_F(ExportNamesFolder, ExistingFileOfTheAlbumsNameIsReturnedAsItIs) {
  fixtures::WriteFile(dest_ + "/Home", "not a folder");
  // The path is returned though it is no folder; the file must be neither replaced nor given a
  // sibling with another name.
  auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, 2);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->NativePath(), dest_ + "/Home");
  EXPECT_TRUE(fs::is_regular_file(dest_ + "/Home"));
  EXPECT_EQ(fixtures::ReadFile(dest_ + "/Home"), "not a folder");
  EXPECT_EQ(Entries(dest_).size(), 1u);
}

TEST_F(ExportNamesFolder, OtherFolderTypesGiveTheDestination) {
  for (int32_t type : {0, 7, -1}) {
    Module1::CopyDestFolderType = type;
    auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, 1);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->NativePath(), dest_) << type;
  }
  EXPECT_TRUE(Entries(dest_).empty());
}

TEST_F(ExportNamesFolder, AlbumOutsideTheTableGivesTheDestination) {
  // The count claims more albums than the name table holds.
  Module1::totalAlbums = 5;
  // 3 and 4 are below totalAlbums but past the table's last index 2, so testing the count alone
  // would read outside the table; 5 and 1 << 30 fail both limits.
  for (int32_t album : {-1, 3, 4, 5, 1 << 30}) {
    auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, album);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->NativePath(), dest_) << album;
  }
  // The other way round: album 1 has a name in the table, but a count of 1 admits album 0 only.
  Module1::totalAlbums = 1;
  auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, 1);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->NativePath(), dest_);
  EXPECT_TRUE(Entries(dest_).empty());
  EXPECT_FALSE(ExportNames::CreateEnclosingFolderStructure(nullptr, 1));
}

TEST_F(ExportNamesFolder, AwkwardAlbumNamesStayInsideTheDestination) {
  struct Case {
    std::string album;
    bool changeChars;
    std::string folder;
  };
  // In "../x" the first dot is an edge and the '/' is replaced, while the second dot stays as an
  // inner one, which gives "_._x" with the setting on or off.
  const std::vector<Case> cases = {
      {".", true, "_"},
      {"..", false, "__"},
      {"con", true, "con_"},
      {"con", false, "con"},
      {"../x", false, "_._x"},
      {"../x", true, "_._x"},
      {"", false, "_"},
  };
  for (const auto& c : cases) {
    Module1::ChangeCharsForPC = c.changeChars;
    Module1::aAlbumNames(2) = c.album;
    auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, 2);
    ASSERT_TRUE(folder) << c.album;
    EXPECT_EQ(folder->NativePath(), dest_ + "/" + c.folder) << c.album;
    EXPECT_TRUE(fs::is_directory(dest_ + "/" + c.folder)) << c.album;
  }
  // Nothing beside the destination.
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"dest"});
}

}  // namespace
