// Logout (SIGTERM) while the program is at work: during a load, a copy and
// an update check. The program ends as its main does (the loop left, the
// close step, then every paused thread unwound): no box opens on the way,
// nothing is left half-written, and the end does not wait on the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/System.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/core/TestHooks.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/app/ProgramRun.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/framework_gui/LoopbackHttpServer.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

namespace fs = std::filesystem;
using fw::testing::DialogScript;
using Clock = std::chrono::steady_clock;

class TermDuringWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogScript::Clear();
    ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
    ::setenv("KESTROVA_UPDATE_CHECK", "off", 1);
    ::setenv("KESTROVA_VOLUMES", "", 1);
  }
  void TearDown() override { DialogScript::Clear(); }

  // An iPod of n photos in one album, presented as a mounted volume; with
  // pictures, every stored version has its pixels (else the thumbnails only).
  static void PresentIpod(const std::string& folder, int n, bool pictures) {
    fixtures::IpodLibrary lib(fixtures::IpodNano(), n, {.writeAllSlots = pictures});
    lib.AddLibraryAlbum();
    lib.Write(folder);
    ::setenv("KESTROVA_VOLUMES", folder.c_str(), 1);
  }

  // Runs the event loop until done, at most seconds; false when time ran out.
  static bool Until(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > end) return false;
      fw::Application::Instance()->DoEvents(5);
    }
    return true;
  }

  static std::string SheetPart() {
    return ProgressWindowMain::Exists() ? ProgressWindowMain::Instance().StatusText2.Text() : std::string();
  }
  static std::string SheetStage() {
    return ProgressWindowMain::Exists() ? ProgressWindowMain::Instance().StatusText1.Text() : std::string();
  }

  // TERM, then the program's end: the loop left, the close step, and the
  // paused threads unwound as the runtime's end unwinds them. The time the
  // end took, in seconds.
  static double TermAndEnd() {
    EXPECT_EQ(::raise(SIGTERM), 0);
    return End();
  }
  // The end once a quit was asked for.
  static double End() {
    EXPECT_TRUE(Until([] { return fw::Application::Instance()->QuitRequested(); }, 5));
    const auto start = Clock::now();
    Startup::Finalize();
    fw::testing::StopAllThreads();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The message boxes and questions shown (not the folder chooser).
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& d : DialogScript::Shown())
      if (d.kind == "msgbox" || d.kind == "dialog") boxes.push_back(d.message);
    return boxes;
  }

  static bool PrefsWritten(const ProgramRun& run) {
    return fs::exists(run.Dir() + "/config/Kestrova Photo Prefs");
  }

  static std::vector<std::string> LeftBehind(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.path().filename().string().rfind("NeedToRename_", 0) == 0) found.push_back(e.path().string());
    return found;
  }

  // The test main's handlers are one-shot: armed again for this test's TERM.
  int argc_ = 0;
  fw::Runtime runtime_{argc_, nullptr};
};

// A load stopped by TERM, or by File > Quit's keys on its sheet (right after
// a Refresh, as a new user tries it): the sheet has the keys too.
TEST_F(TermDuringWorkTest, DuringALoad) {
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "File > Quit's keys" : "TERM");
    int argc = 0;
    fw::Runtime again(argc, nullptr);  // the handlers armed anew for this TERM
    ProgramRun run("kp-term-load");
    PresentIpod(run.Dir() + "/Pod", 20000, false);
    Startup::Run();
    ASSERT_TRUE(Until([] { return Module1::BuildThreadRunning && SheetPart() == "Part 1 of 3"; }, 30))
        << "the load never got under way";

    if (keys) {
      ASSERT_TRUE(fw::testing::PressShortcut(ProgressWindowMain::Instance(), "Cmd+Q"));
      End();
    } else {
      TermAndEnd();
    }

    for (const std::string& m : Boxes()) ADD_FAILURE() << "a box: " << m;
    EXPECT_TRUE(PrefsWritten(run));
    DialogScript::Clear();
  }
}

TEST_F(TermDuringWorkTest, DuringACopy) {
  ProgramRun run("kp-term-copy");
  PresentIpod(run.Dir() + "/Pod", 400, true);
  const std::string out = run.Dir() + "/out";
  fs::create_directories(out);
  Startup::Run();
  ASSERT_TRUE(Until([] { return Module1::totalImages == 400 && !Module1::BuildThreadRunning; }, 30));
  DialogScript::PushFolder(std::make_shared<fw::FolderItem>(out));
  MainWindow::Instance().CopyButton_Action();
  const std::string copying = "iPod Activity: Copying #";
  ASSERT_TRUE(Until(
      [&] {
        const std::string stage = SheetStage();
        return stage.rfind(copying, 0) == 0 && std::stoi(stage.substr(copying.size())) >= 3;
      },
      30))
      << "the copy never got under way";

  TermAndEnd();

  for (const std::string& m : Boxes()) ADD_FAILURE() << "a box: " << m;
  EXPECT_TRUE(LeftBehind(out).empty()) << LeftBehind(out).front();
  EXPECT_TRUE(PrefsWritten(run));
}

TEST_F(TermDuringWorkTest, DuringAnUpdateCheckWhoseServerSendsEndlessHeaders) {
  ProgramRun run("kp-term-check");
  testhttp::LoopbackHttpServer endless(200, "", testhttp::LoopbackHttpServer::Mode::EndlessHeaders);
  ::setenv("KESTROVA_UPDATE_CHECK", "on", 1);
  ::setenv("KESTROVA_WEB_HOST", ("127.0.0.1:" + std::to_string(endless.Port())).c_str(), 1);
  Startup::Run();
  ASSERT_TRUE(Until([&] { return endless.Requests() > 0 && Module1::StillDownloading; }, 10));
  fw::Application::Instance()->DoEvents(200);  // headers under way

  EXPECT_LT(TermAndEnd(), 2.0);

  for (const std::string& m : Boxes()) ADD_FAILURE() << "a box: " << m;
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (!endless.ClientGone() && Clock::now() < end) ::usleep(10000);
  EXPECT_TRUE(endless.ClientGone()) << "the download went on after the end";
  EXPECT_TRUE(PrefsWritten(run));
}

}  // namespace
