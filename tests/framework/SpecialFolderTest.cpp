#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using fwtest::ScopedSetting;

int ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(SpecialFolderTest, PreferencesIsTheConfigFolderCreatedWhenMissing) {
  fwtest::TempFolder dir;
  {
    ScopedSetting config("XDG_CONFIG_HOME", dir / "cfg/deeper");
    auto prefs = fw::SpecialFolder::Preferences();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->NativePath(), dir / "cfg/deeper");
    EXPECT_TRUE(prefs->Directory());
  }
  // Unset or relative: ~/.config.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/cfg"}) {
    ScopedSetting config("XDG_CONFIG_HOME", value ? std::optional<std::string>(value) : std::nullopt);
    ScopedSetting home("HOME", dir.Path());
    auto prefs = fw::SpecialFolder::Preferences();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->NativePath(), dir / ".config");
    EXPECT_TRUE(prefs->Directory());
  }
  // A file where the folder should be gives no folder.
  fwtest::WriteFile(dir / "plain", "");
  ScopedSetting config("XDG_CONFIG_HOME", dir / "plain");
  EXPECT_FALSE(fw::SpecialFolder::Preferences());
}

class TemporaryFolderTest : public ::testing::Test {
 protected:
  std::string Expected() const { return runtime_ / "kestrova-photo"; }
  fwtest::TempFolder runtime_;
  ScopedSetting setting_{"XDG_RUNTIME_DIR", runtime_.Path()};
};

TEST_F(TemporaryFolderTest, IsCreatedPrivateInTheRuntimeFolder) {
  mode_t old = ::umask(0277);  // a umask that would take the owner's bits
  auto tmp = fw::SpecialFolder::Temporary();
  ::umask(old);
  ASSERT_TRUE(tmp);
  EXPECT_EQ(tmp->NativePath(), Expected());
  EXPECT_EQ(ModeOf(Expected()), 0700);
  // And is used again as it is.
  auto again = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->NativePath(), Expected());
}

// Our own folder with a wrong mode (someone's chmod) is made private again
// and used: refusing it would break every use of the folder.
TEST_F(TemporaryFolderTest, OurOwnFolderWithAWrongModeIsMadePrivateAgain) {
  for (int mode : {0750, 0755, 0777, 01700, 0500, 0}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(::mkdir(Expected().c_str(), 0700), 0);
    fwtest::WriteFile(Expected() + "/kept", "x");
    ASSERT_EQ(::chmod(Expected().c_str(), static_cast<mode_t>(mode)), 0);
    auto tmp = fw::SpecialFolder::Temporary();
    ASSERT_TRUE(tmp);
    EXPECT_EQ(tmp->NativePath(), Expected());
    EXPECT_EQ(ModeOf(Expected()), 0700);
    EXPECT_TRUE(fw::FolderItem(Expected() + "/kept").Exists());
    EXPECT_EQ(fw::SpecialFolder::TemporaryRefusal(), "");
    std::filesystem::remove_all(Expected());
  }
}

TEST_F(TemporaryFolderTest, RefusesWhatIsNotOurOwnFolderAndSaysWhyOnce) {
  fwtest::TempFolder elsewhere;
  ::chmod(elsewhere.Path().c_str(), 0755);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    const char* because;
  };
  const Case cases[] = {
      {"a link to a folder of ours", [&](const std::string& p) { ::symlink(elsewhere.Path().c_str(), p.c_str()); },
       "is a link"},
      {"a dangling link", [](const std::string& p) { ::symlink("/nonexistent-kp", p.c_str()); }, "is a link"},
      {"a plain file", [](const std::string& p) { fwtest::WriteFile(p, ""), ::chmod(p.c_str(), 0700); },
       "is not a folder"},
  };
  (void)fw::SpecialFolder::TemporaryRefusal();  // whatever an earlier test left
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(Expected());
    EXPECT_FALSE(fw::SpecialFolder::Temporary());
    std::string reason = fw::SpecialFolder::TemporaryRefusal();
    EXPECT_NE(reason.find("\"" + Expected() + "\""), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.because), std::string::npos) << reason;
    EXPECT_EQ(reason.back(), '.');
    // Told once: asking again, or being refused the same way again, says nothing.
    EXPECT_EQ(fw::SpecialFolder::TemporaryRefusal(), "");
    EXPECT_FALSE(fw::SpecialFolder::Temporary());
    EXPECT_EQ(fw::SpecialFolder::TemporaryRefusal(), "");
    ::unlink(Expected().c_str());
    // Nothing planted: the folder is made, and nothing is to be told.
    ASSERT_TRUE(fw::SpecialFolder::Temporary());
    EXPECT_EQ(fw::SpecialFolder::TemporaryRefusal(), "");
    ::rmdir(Expected().c_str());
  }
  // Nothing was changed through the link.
  EXPECT_EQ(ModeOf(elsewhere.Path()), 0755);
}

// The two forms callers use: a refusal is an exception of its own kind (a
// loader tells it apart from other missing objects), or a nil child.
TEST_F(TemporaryFolderTest, TheThrowingAndTheChildFormsFollowARefusal) {
  fwtest::WriteFile(Expected(), "");
  EXPECT_THROW(fw::SpecialFolder::TemporaryOrThrow(), fw::TemporaryRefusedException);
  EXPECT_FALSE(fw::SpecialFolder::TemporaryChild("Photo Database"));
  (void)fw::SpecialFolder::TemporaryRefusal();
  ::unlink(Expected().c_str());
  auto folder = fw::SpecialFolder::TemporaryOrThrow();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->NativePath(), Expected());
  auto child = fw::SpecialFolder::TemporaryChild("Photo Database");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->NativePath(), Expected() + "/Photo Database");
}

TEST_F(TemporaryFolderTest, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  ASSERT_EQ(::mkdir(Expected().c_str(), 0700), 0);
  ASSERT_EQ(::chown(Expected().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Expected().c_str(), 0755), 0);
  (void)fw::SpecialFolder::TemporaryRefusal();
  EXPECT_FALSE(fw::SpecialFolder::Temporary());
  EXPECT_EQ(ModeOf(Expected()), 0755);  // not ours to change
  EXPECT_NE(fw::SpecialFolder::TemporaryRefusal().find("belongs to another user"), std::string::npos);
}

// When the runtime folder is short of room the private folder may move to
// the user's cache folder: under the same rules, and the way back is kept for
// clearing what is left there.
TEST_F(TemporaryFolderTest, TheCacheFolderKeepsTheSameRules) {
  fwtest::TempFolder home;
  ScopedSetting cacheHome("XDG_CACHE_HOME", std::nullopt);
  ScopedSetting homeSetting("HOME", home.Path());
  const std::string cache = home / ".cache/kestrova-photo";
  ASSERT_TRUE(fw::SpecialFolder::Temporary());
  // Not used, nor made, until asked for.
  ASSERT_EQ(fw::SpecialFolder::TemporaryPlaces().size(), 1u);
  auto made = fw::SpecialFolder::CacheTemporary();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->NativePath(), cache);
  EXPECT_EQ(ModeOf(cache), 0700);
  EXPECT_EQ(fw::SpecialFolder::Temporary()->NativePath(), Expected());

  fw::SpecialFolder::MoveTemporaryToCache();
  ::chmod(cache.c_str(), 0755);
  auto moved = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->NativePath(), cache);
  EXPECT_EQ(ModeOf(cache), 0700);
  auto places = fw::SpecialFolder::TemporaryPlaces();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0]->NativePath(), cache);
  EXPECT_EQ(places[1]->NativePath(), Expected());

  // A link in its place is refused, and nothing is changed through it.
  fwtest::TempFolder elsewhere;
  ::chmod(elsewhere.Path().c_str(), 0755);
  std::filesystem::remove_all(cache);
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), cache.c_str()), 0);
  (void)fw::SpecialFolder::TemporaryRefusal();
  EXPECT_FALSE(fw::SpecialFolder::Temporary());
  EXPECT_NE(fw::SpecialFolder::TemporaryRefusal().find("is a link"), std::string::npos);
  EXPECT_FALSE(fw::SpecialFolder::CacheTemporary());
  EXPECT_EQ(ModeOf(elsewhere.Path()), 0755);
  fw::SpecialFolder::MoveTemporaryToCache(false);
  EXPECT_EQ(fw::SpecialFolder::Temporary()->NativePath(), Expected());
  EXPECT_EQ(fw::SpecialFolder::TemporaryPlaces().size(), 1u);
}

TEST(SpecialFolderFallbackTest, TemporaryWithoutARuntimeFolderIsPerUserInTmp) {
  ScopedSetting runtime("XDG_RUNTIME_DIR", std::nullopt);
  const std::string expected = "/tmp/kestrova-photo-" + std::to_string(::geteuid());
  auto tmp = fw::SpecialFolder::Temporary();
  if (!tmp) {
    // Only acceptable when something unsafe already sits under that name.
    EXPECT_NE(ModeOf(expected), 0700);
    return;
  }
  EXPECT_EQ(tmp->NativePath(), expected);
  EXPECT_EQ(ModeOf(expected), 0700);
}

TEST(SpecialFolderTest, ApplicationFolderIsTheExecutablesOrTheSetting) {
  {
    ScopedSetting app("KESTROVA_APP_DIR", std::nullopt);
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    std::string exe(buf, static_cast<size_t>(n));
    auto folder = fw::SpecialFolder::ApplicationFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->NativePath(), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(fw::SpecialFolder::Resources()->NativePath(), folder->NativePath() + "/resources");
  }
  fwtest::TempFolder dir;
  ScopedSetting app("KESTROVA_APP_DIR", dir.Path());
  EXPECT_EQ(fw::SpecialFolder::ApplicationFolder()->NativePath(), dir.Path());
  EXPECT_EQ(fw::SpecialFolder::Resources()->NativePath(), dir / "resources");
}

TEST(SpecialFolderTest, RelativeNamesResolveInTheApplicationFolder) {
  fwtest::TempFolder dir;
  ScopedSetting app("KESTROVA_APP_DIR", dir.Path());
  auto marker = fw::GetFolderItem("useNewiPhoneInterface");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->NativePath(), dir / "useNewiPhoneInterface");
  EXPECT_FALSE(marker->Exists());
  fwtest::WriteFile(dir / "useNewiPhoneInterface", "");
  EXPECT_TRUE(fw::GetFolderItem("useNewiPhoneInterface")->Exists());

  EXPECT_EQ(fw::GetFolderItem("/etc/hostname")->NativePath(), "/etc/hostname");
  EXPECT_FALSE(fw::GetFolderItem(""));
  EXPECT_FALSE(fw::GetFolderItem(std::string("a\0b", 3)));
}

}  // namespace
