// Handing an address or a file to the desktop's opener (xdg-open), here a
// stand-in on PATH that records what it was given and answers as told: a
// refusal soon after the start is told to the caller, a success or an
// application still running past the verdict time is not.
#include "framework/widgets/Launcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "framework/widgets/TestHooks.h"

namespace {

namespace fs = std::filesystem;

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kp-launcher-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir = tmpl;
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    fw::testing::DialogScript::Uninstall();
  }
  void TearDown() override {
    fw::testing::DialogScript::Install();
    fw::testing::SetOpenerVerdictTime(8000);
    ::setenv("PATH", oldPath.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The stand-in opener: writes its argument and its session, waits, then
  // ends with status.
  void Opener(int status, double waitSeconds = 0) {
    const fs::path script = dir / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s' \"$1\" > '" << (dir / "given").string() << ".part'\n"
                          << "cut -d' ' -f6 /proc/$$/stat > '" << (dir / "session").string() << "'\n"
                          << "mv '" << (dir / "given").string() << ".part' '" << (dir / "given").string() << "'\n"
                          << (waitSeconds > 0 ? "sleep " + std::to_string(waitSeconds) + "\n" : "")
                          << "exit " << status << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  std::string Given() {
    std::ifstream in(dir / "given");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the event loop until done or ms have passed.
  static bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; !done(); waited += 20) {
      if (waited >= ms) return false;
      fw::Thread::Sleep(20);
    }
    return true;
  }

  fs::path dir;
  std::string oldPath;
};

TEST_F(LauncherTest, AnOpenerThatFailsSoonAfterItsStartIsARefusal) {
  struct Case {
    const char* what;
    int status;
    double waitSeconds;
    bool refused;
  } cases[] = {
      {"no application for it", 3, 0, true},
      {"the application could not start", 4, 0.1, true},
      {"opened", 0, 0, false},
      {"an application that ran past the verdict time", 4, 0.6, false},
  };
  fw::testing::SetOpenerVerdictTime(300);
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove(dir / "given", ignored);
    Opener(c.status, c.waitSeconds);
    int refusals = 0;
    ASSERT_TRUE(fw::ShowURL("https://www.example.com/a%20b?x=1", [&] { ++refusals; })) << c.what;
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "given"); }, 3000)) << c.what;
    EXPECT_EQ(Given(), "https://www.example.com/a%20b?x=1") << c.what;
    WaitFor([&] { return refusals > 0; }, static_cast<int>(c.waitSeconds * 1000) + 700);
    EXPECT_EQ(refusals, c.refused ? 1 : 0) << c.what;
  }
}

TEST_F(LauncherTest, AFileGoesToTheOpenerByItsPathInASessionOfItsOwn) {
  Opener(0);
  const fs::path file = dir / "Read Me.rtf";
  std::ofstream(file) << "{\\rtf1 x}";
  ASSERT_TRUE(fw::Launch(fw::FolderItem(file.string())));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "given"); }, 3000));
  EXPECT_EQ(Given(), file.string());
  // A Ctrl-C in our terminal, or the end of our session, leaves the application it opens alone.
  std::ifstream session(dir / "session");
  long sid = 0;
  session >> sid;
  EXPECT_GT(sid, 0);
  EXPECT_NE(sid, static_cast<long>(::getsid(0)));
}

TEST_F(LauncherTest, WhatNoOpenerCanTakeIsRefusedAtOnce) {
  Opener(0);
  int refusals = 0;
  // No scheme: never handed on, so never taken for one of the opener's options.
  EXPECT_FALSE(fw::ShowURL("--help", [&] { ++refusals; }));
  EXPECT_FALSE(fw::Launch(fw::FolderItem((dir / "missing.rtf").string()), true, [&] { ++refusals; }));
  fw::Thread::Sleep(100);
  EXPECT_FALSE(fs::exists(dir / "given"));
  EXPECT_EQ(refusals, 0);
}

}  // namespace
