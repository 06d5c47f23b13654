// The windows the iPhone bridge and the device tools reach through
// DeviceWindows: the device log, the transfer progress window, the pairing
// notice, and the no-device and main windows they close or clear.
#include "ui/DeviceWindowsOfUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceWindows.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/BufferWindow.h"
#include "ui/MainWindow.h"
#include "ui/NoiPodFoundWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/iPhonePairingWindow.h"

namespace {

class DeviceWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
    // A window that reaches the main window makes it, and it reads and
    // writes its preferences: keep them out of the user's.
    config = fixtures::MakeTempFolder("kp-devwin");
    env.Set("XDG_CONFIG_HOME", config);
    DeviceWindowsOfUI::Install();
    windows = DeviceWindows::Current();
    ASSERT_NE(windows, nullptr);
  }
  void TearDown() override {
    DeviceWindows::Unregister(windows);
    if (BufferWindow::Exists()) BufferWindow::Instance().Close();
    if (ProgressWindow::Exists()) ProgressWindow::Instance().Close();
    if (iPhonePairingWindow::Exists()) iPhonePairingWindow::Instance().Close();
    if (NoiPodFoundWindow::Exists()) NoiPodFoundWindow::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    Module1::ResetToStartValues();
  }

  // The log as the field holds it.
  static std::string Log() { return BufferWindow::Instance().BufferField.Text(); }

  DeviceWindows* windows = nullptr;
  ScopedEnv env;
  std::string config;
};

TEST_F(DeviceWindowsTest, FirstAppendOpensTheLogWithTheMessage) {
  EXPECT_FALSE(BufferWindow::Exists());
  windows->AppendToLog("Waiting for MobileDevice... ");
  ASSERT_TRUE(BufferWindow::Exists());
  BufferWindow& w = BufferWindow::Instance();
  EXPECT_TRUE(w.IsOpen());
  fw::Thread::Sleep(1);
  EXPECT_NE(fw::testing::ScreenShot(w), nullptr);  // on screen, not waiting for a Show
  EXPECT_EQ(w.Title(), "AFC Buffer");
  EXPECT_EQ(w.Frame(), fw::WindowFrame::Document);
  EXPECT_EQ(w.Width(), 300);
  EXPECT_EQ(w.Height(), 300);
  EXPECT_TRUE(w.Resizeable());
  EXPECT_FALSE(w.MaximizeButton());
  EXPECT_TRUE(fw::testing::HasCloseBox(w));
  ASSERT_EQ(w.Controls().size(), 1u);
  EXPECT_EQ(w.Controls()[0], &w.BufferField);
  EXPECT_EQ(w.BufferField.Left(), 20);
  EXPECT_EQ(w.BufferField.Top(), 14);
  EXPECT_EQ(w.BufferField.Width(), 260);
  EXPECT_EQ(w.BufferField.Height(), 266);
  EXPECT_FALSE(w.BufferField.ReadOnly);
  EXPECT_EQ(Log(), "Waiting for MobileDevice... ");
}

// The log opens while the main window opens: beside it, not under it.
TEST_F(DeviceWindowsTest, TheLogOpensBesideTheMainWindow) {
  struct Case {
    int mainLeft, mainWidth, screenWidth, left;
  } cases[] = {
      {40, 689, 1280, 739},  // room beside it
      {40, 689, 1024, 714},  // at the screen's right edge, the main window's edge under it
      {0, 689, 250, 0},      // a screen narrower than the log
  };
  for (const Case& c : cases) {
    const auto [left, top] = BufferWindow::PlaceBeside(c.mainLeft, 60, c.mainWidth, c.screenWidth);
    EXPECT_EQ(left, c.left) << c.screenWidth;
    EXPECT_EQ(top, 60);
  }
  MainWindow& main = MainWindow::Instance();
  windows->AppendToLog("Waiting for MobileDevice... ");
  BufferWindow& log = BufferWindow::Instance();
  const auto [left, top] =
      BufferWindow::PlaceBeside(main.Left(), main.Top(), main.Width(), fw::Window::ScreenAvailableWidth(0));
  EXPECT_EQ(log.Left(), left);
  EXPECT_EQ(log.Top(), top);
  EXPECT_GT(log.Left(), main.Left());
}

TEST_F(DeviceWindowsTest, BothFormsAppendInOrderAndKeepTheLineEnds) {
  // Each carriage return ends one line; the field reads its line ends back
  // as "\n". A message without one goes on on the same line.
  struct Step {
    bool wholeText;
    std::string message;
  };
  const Step steps[] = {
      {true, "Waiting for MobileDevice... "},
      {true, "Established.\r"},
      {true, "\rProblem starting AFC: 3892346881\r"},
      {false, "partial li"},
      {false, "ne from a tool\r"},
      {true, "Done.\r\r"},
      {false, "\rConnect Shell Closing\r"},
      {true, "iPhone Disconnected.\r"},
  };
  std::string expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.message);
    if (s.wholeText) windows->AppendToLog(s.message);
    else windows->InsertAtLogEnd(s.message);
    for (char c : s.message) expected += c == '\r' ? '\n' : c;
    EXPECT_EQ(Log(), expected);
  }
  EXPECT_EQ(Log(),
            "Waiting for MobileDevice... Established.\n\nProblem starting AFC: 3892346881\npartial line from a tool\n"
            "Done.\n\n\nConnect Shell Closing\niPhone Disconnected.\n");
  // The end-insertion form leaves the insertion point after what it put in.
  windows->InsertAtLogEnd("x");
  fw::TextArea& field = BufferWindow::Instance().BufferField;
  EXPECT_EQ(field.SelStart(), field.TextLength());
}

TEST_F(DeviceWindowsTest, LongLogStaysQuick) {
  // The log grows without bound: each message costs its own length, not the
  // log's (setting the whole text anew took seconds for 800 lines).
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) {
    windows->AppendToLog("FileInfo: st_size = 1048576\r");
    windows->InsertAtLogEnd("Copy Finished. Bytes Copied: 1048576\r");
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  const std::string log = Log();
  EXPECT_EQ(log.size(), 2000 * (28u + 37u));
  EXPECT_EQ(log.substr(log.size() - 65), "FileInfo: st_size = 1048576\nCopy Finished. Bytes Copied: 1048576\n");
}

TEST_F(DeviceWindowsTest, EndInsertionGoesAtTheEndWhereverTheUserLeftTheInsertionPoint) {
  windows->AppendToLog("first\r");
  windows->AppendToLog("second\r");
  BufferWindow::Instance().BufferField.SetSelStart(2);
  windows->InsertAtLogEnd("third\r");
  EXPECT_EQ(Log(), "first\nsecond\nthird\n");
}

TEST_F(DeviceWindowsTest, ClosedLogComesBackHoldingOnlyTheNextMessage) {
  const struct {
    const char* how;
    void (*close)(BufferWindow&);
    void (*append)(DeviceWindows&, const std::string&);
  } cases[] = {
      {"close box, then whole text", [](BufferWindow& w) { fw::testing::UserCloses(w); },
       [](DeviceWindows& d, const std::string& m) { d.AppendToLog(m); }},
      {"Close, then end insertion", [](BufferWindow& w) { w.Close(); },
       [](DeviceWindows& d, const std::string& m) { d.InsertAtLogEnd(m); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    windows->AppendToLog("Waiting for MobileDevice... ");
    windows->AppendToLog("Established.\r");
    c.close(BufferWindow::Instance());
    fw::Thread::Sleep(1);
    ASSERT_FALSE(BufferWindow::Exists());
    c.append(*windows, "\rCan't connect\r");
    ASSERT_TRUE(BufferWindow::Exists());
    EXPECT_TRUE(BufferWindow::Instance().IsOpen());
    EXPECT_EQ(Log(), "\nCan't connect\n");
    BufferWindow::Instance().Close();
    fw::Thread::Sleep(0);
  }
}

TEST_F(DeviceWindowsTest, LogFieldGrowsAndShrinksWithTheWindow) {
  windows->AppendToLog("Established.\r");
  BufferWindow& w = BufferWindow::Instance();
  const struct {
    int width, height;
  } sizes[] = {{520, 410}, {120, 90}, {300, 300}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    w.SetWidth(s.width);
    w.SetHeight(s.height);
    EXPECT_EQ(w.BufferField.Left(), 20);
    EXPECT_EQ(w.BufferField.Top(), 14);
    EXPECT_EQ(w.BufferField.Width(), s.width - 40);
    EXPECT_EQ(w.BufferField.Height(), s.height - 34);
  }
  EXPECT_EQ(Log(), "Established.\n");
}

TEST_F(DeviceWindowsTest, ProgressWindowOpensWithTheSecondBarHidden) {
  EXPECT_FALSE(ProgressWindow::Exists());
  ProgressWindow& w = ProgressWindow::Instance();
  EXPECT_TRUE(w.IsOpen());
  fw::Thread::Sleep(1);
  EXPECT_NE(fw::testing::ScreenShot(w), nullptr);  // on screen, not waiting for a Show
  EXPECT_EQ(w.Title(), "Progress Status");
  EXPECT_EQ(w.Width(), 507);
  EXPECT_EQ(w.Height(), 109);
  EXPECT_TRUE(w.Resizeable());
  // Nothing in the program closes it: the user must be able to.
  EXPECT_TRUE(fw::testing::HasCloseBox(w));
  ASSERT_EQ(w.Controls().size(), 4u);
  EXPECT_EQ(w.Controls()[0], &w.CopyStatic);
  EXPECT_EQ(w.Controls()[1], &w.ProgressBar1);
  EXPECT_EQ(w.Controls()[2], &w.CancelButton);
  EXPECT_EQ(w.Controls()[3], &w.ProgressBar2);
  EXPECT_EQ(w.CopyStatic.Text(), "Idle");
  EXPECT_EQ(w.ProgressBar1.Value(), 0);
  EXPECT_EQ(w.ProgressBar1.Maximum(), 100);
  EXPECT_EQ(w.CancelButton.Caption(), "Cancel");
  EXPECT_FALSE(w.CancelButton.Default || w.CancelButton.Cancel);
  EXPECT_FALSE(w.ProgressBar2.Visible());
  EXPECT_EQ(w.ProgressBar2.Value(), 0);
  EXPECT_EQ(w.ProgressBar2.Maximum(), 100);
  EXPECT_EQ(w.ProgressBar2.Width(), 255);
  // No control follows the window's edges.
  w.SetWidth(700);
  w.SetHeight(200);
  EXPECT_EQ(w.CancelButton.Left(), 409);
  EXPECT_EQ(w.CancelButton.Top(), 76);
  EXPECT_EQ(w.ProgressBar1.Width(), 467);
  EXPECT_EQ(w.ProgressBar2.Left(), 126);
}

TEST_F(DeviceWindowsTest, FileCopyProgressOnTheSecondBar) {
  EXPECT_FALSE(ProgressWindow::Exists());
  windows->ShowTransferProgress();
  ASSERT_TRUE(ProgressWindow::Exists());
  ProgressWindow& w = ProgressWindow::Instance();
  EXPECT_TRUE(w.IsOpen());
  EXPECT_TRUE(w.ProgressBar2.Visible());
  EXPECT_EQ(w.ProgressBar2.Maximum(), 255);
  EXPECT_EQ(windows->TransferProgressMaximum(), 255);
  EXPECT_EQ(w.ProgressBar2.Value(), 0);
  // 1,000,000 bytes in chunks of 524288, as the copy computes them.
  for (int value : {133, 255}) {
    windows->SetTransferProgress(value);
    EXPECT_EQ(w.ProgressBar2.Value(), value);
  }
  // The first bar and the label stay as they were.
  EXPECT_EQ(w.ProgressBar1.Value(), 0);
  EXPECT_EQ(w.CopyStatic.Text(), "Idle");

  // A second copy starts the bar again.
  windows->ShowTransferProgress();
  EXPECT_EQ(w.ProgressBar2.Value(), 0);
  EXPECT_EQ(w.ProgressBar2.Maximum(), 255);

  // Closed by the user, the next use opens a fresh window: bar hidden, 0 of 100.
  fw::testing::UserCloses(w);
  fw::Thread::Sleep(1);
  ASSERT_FALSE(ProgressWindow::Exists());
  EXPECT_EQ(windows->TransferProgressMaximum(), 100);
  EXPECT_FALSE(ProgressWindow::Instance().ProgressBar2.Visible());
  EXPECT_EQ(ProgressWindow::Instance().ProgressBar2.Value(), 0);
}

TEST_F(DeviceWindowsTest, CancelRaisesTheStopSignalAndLeavesTheWindowOpen) {
  windows->ShowTransferProgress();
  windows->SetTransferProgress(133);
  ProgressWindow& w = ProgressWindow::Instance();
  ASSERT_FALSE(Module1::CancelList);
  w.CancelButton.Push();
  EXPECT_TRUE(Module1::CancelList);
  fw::Thread::Sleep(1);
  ASSERT_TRUE(ProgressWindow::Exists());
  EXPECT_TRUE(w.IsOpen());
  EXPECT_EQ(w.ProgressBar2.Value(), 133);
  // The transfer goes on moving the bar.
  windows->SetTransferProgress(200);
  EXPECT_EQ(w.ProgressBar2.Value(), 200);
  // Return and Escape do not press Cancel.
  Module1::CancelList = false;
  fw::testing::Activate(w);
  fw::testing::KeyDown(w, "\r");
  fw::testing::KeyDown(w, "\x1b");
  EXPECT_FALSE(Module1::CancelList);
}

// The lines of the instructions as the label holds them (split at carriage returns).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

TEST_F(DeviceWindowsTest, PairingWindowTitleLayoutAndInstructions) {
  iPhonePairingWindow& w = iPhonePairingWindow::Instance();
  EXPECT_EQ(w.Title(), "iPhone/iPod Touch Pairing Failed");
  EXPECT_EQ(w.Frame(), fw::WindowFrame::MovableModal);
  EXPECT_EQ(w.Width(), 554);
  EXPECT_EQ(w.Height(), 236);
  EXPECT_FALSE(w.Resizeable());
  EXPECT_FALSE(w.MaximizeButton());
  ASSERT_EQ(w.Controls().size(), 3u);
  EXPECT_EQ(w.Controls()[0], &w.Canvas1);
  EXPECT_EQ(w.Controls()[1], &w.PushButton1);
  EXPECT_EQ(w.Controls()[2], &w.StaticText1);
  EXPECT_FALSE(w.Canvas1.TakesFocus());
  EXPECT_EQ(w.Canvas1.Width(), 128);
  EXPECT_EQ(w.Canvas1.Height(), 128);
  EXPECT_EQ(w.PushButton1.Caption(), "OK");
  EXPECT_TRUE(w.PushButton1.Default);
  EXPECT_FALSE(w.PushButton1.Cancel);
  EXPECT_EQ(w.PushButton1.Left() + w.PushButton1.Width(), 534);
  EXPECT_EQ(w.StaticText1.Left(), 161);
  EXPECT_EQ(w.StaticText1.Width(), 373);
  // A new window tells how to have the device trust this computer.
  EXPECT_EQ(w.StaticText1.Text(), iPhonePairingWindow::Instructions(PairingProblem::NotPaired));

  // What each problem asks of the user: nine lines, each ended by one
  // carriage return but the last, the second and fourth empty.
  const struct {
    PairingProblem problem;
    const char* picture;
    const char* finding;  // in the first line
    const char* asks;     // in the steps
    std::vector<std::string> exactly;  // steps 1 to 5 where they are fixed
  } cases[] = {
      {PairingProblem::NotPaired, "pairing.png", "could not pair", "idevicepair pair",
       {"1) Unlock your iPhone or iPod touch.", "", "3) Disconnect your iPhone or iPod touch.",
        "4) Reconnect your iPhone or iPod touch.", "5) Press the \"OK\" button below."}},
      {PairingProblem::Locked, "pairing-locked.png", "locked with a passcode", "with its passcode",
       {"1) Unlock your iPhone or iPod touch with its passcode.", "", "", "", "5) Press the \"OK\" button below."}},
      {PairingProblem::TrustPending, "pairing-trust.png", "still asking whether to trust", "Tap \"Trust\"",
       {"1) Unlock your iPhone or iPod touch.", "", "3) Press the \"OK\" button below: the device is read once it "
        "trusts this computer.", "", ""}},
      {PairingProblem::Refused, "pairing-again.png", "refused this computer", "idevicepair unpair",
       {"1) Unlock your iPhone or iPod touch.", "", "", "", "5) Press the \"OK\" button below."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    iPhonePairingWindow& window = iPhonePairingWindow::Instance();  // each show closes the one before
    window.ShowProblem(c.problem);
    const std::string text = window.StaticText1.Text();
    EXPECT_EQ(text, iPhonePairingWindow::Instructions(c.problem));
    const auto lines = LinesOf(text);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NE(lines[0].find(c.finding), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].empty());
    EXPECT_NE(lines[2].find("To correct this, follow these simple steps."), std::string::npos);
    EXPECT_TRUE(lines[3].empty());
    EXPECT_NE(text.find(c.asks), std::string::npos);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(lines[4 + i].rfind(std::to_string(i + 1) + ") ", 0), 0u) << lines[4 + i];
      if (!c.exactly[i].empty()) {
        EXPECT_EQ(lines[4 + i], c.exactly[i]);
      }
    }
    EXPECT_NE(text.find("\"Trust\""), std::string::npos);
    EXPECT_EQ(text.find("iTunes"), std::string::npos);
    // Shown as nine lines.
    const std::string shown = fw::testing::ShownText(window.StaticText1);
    EXPECT_EQ(shown.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 8);

    // As the user sees it (without the icon: the pictures are cached for the
    // whole process, and their own suite starts without them).
    fw::testing::DialogScript::PushWindowAction([&c](fw::Window& shown) {
      fw::testing::Activate(shown);
      shown.Refresh();
      fw::Thread::Sleep(50);
      auto shot = fw::testing::ScreenShot(shown);
      ASSERT_TRUE(shot);
      std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
      EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/" + c.picture)));
      static_cast<iPhonePairingWindow&>(shown).PushButton1.Push();
    });
    window.ShowModal();
    EXPECT_FALSE(iPhonePairingWindow::Exists());
  }
}

TEST_F(DeviceWindowsTest, PairingFailureWaitsUntilTheUserClosesTheWindow) {
  const struct {
    const char* how;
    void (*act)(iPhonePairingWindow&);
  } ways[] = {
      {"Return", [](iPhonePairingWindow& w) { fw::testing::KeyDown(w, "\r"); }},
      {"OK", [](iPhonePairingWindow& w) { w.PushButton1.Push(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    bool returned = false, shownWhileWaiting = false, openAfterEscape = false, closedByIt = false;
    std::string shownText;
    fw::testing::DialogScript::PushWindowAction([&](fw::Window& shown) {
      auto& w = static_cast<iPhonePairingWindow&>(shown);
      fw::testing::Activate(w);
      fw::Thread::Sleep(1);
      shownWhileWaiting = !returned && w.IsOpen() && fw::testing::ScreenShot(w) != nullptr;
      shownText = w.StaticText1.Text();
      fw::testing::KeyDown(w, "\x1b");  // not a way out: OK is no cancel button
      fw::Thread::Sleep(1);
      openAfterEscape = w.IsOpen();
      way.act(w);
      closedByIt = !iPhonePairingWindow::Exists();
    });
    windows->ShowPairingFailure(PairingProblem::Locked);
    returned = true;
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_EQ(shownText, iPhonePairingWindow::Instructions(PairingProblem::Locked));
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(closedByIt);
    EXPECT_FALSE(iPhonePairingWindow::Exists());
    fw::Thread::Sleep(0);
  }
  // The close box closes it too. (Tried outside a scripted show: the script
  // must not wait on the event loop after the window is gone.)
  iPhonePairingWindow& w = iPhonePairingWindow::Instance();
  EXPECT_TRUE(fw::testing::HasCloseBox(w));
  fw::testing::UserCloses(w);
  fw::Thread::Sleep(1);
  EXPECT_FALSE(iPhonePairingWindow::Exists());
}

TEST_F(DeviceWindowsTest, PairingFailureWhileTheNoticeIsUpDoesNotStackASecond) {
  // A reconnect while the notice is up fails to pair again. The notice on
  // screen serves both and says what the latest failure asks; closing it
  // lets the first caller go on.
  bool innerReturned = false, stillOpen = false;
  std::string textAfter;
  fw::testing::DialogScript::PushWindowAction([&](fw::Window& shown) {
    windows->ShowPairingFailure(PairingProblem::TrustPending);
    innerReturned = true;
    stillOpen = shown.IsOpen();
    textAfter = static_cast<iPhonePairingWindow&>(shown).StaticText1.Text();
    static_cast<iPhonePairingWindow&>(shown).PushButton1.Push();
  });
  windows->ShowPairingFailure(PairingProblem::NotPaired);
  EXPECT_TRUE(innerReturned);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(textAfter, iPhonePairingWindow::Instructions(PairingProblem::TrustPending));
  EXPECT_FALSE(iPhonePairingWindow::Exists());
}

TEST_F(DeviceWindowsTest, CloseNoDeviceWindowClosesAnOpenOneOnly) {
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  Module1::NoiPodFoundWindowIsOpen = true;
  NoiPodFoundWindow::Instance();
  ASSERT_TRUE(NoiPodFoundWindow::Exists());
  windows->CloseNoDeviceWindow();
  fw::Thread::Sleep(1);
  EXPECT_FALSE(NoiPodFoundWindow::Exists());
  EXPECT_FALSE(Module1::NoiPodFoundWindowIsOpen);
  // The search goes on, as after Search Again.
  EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode(), fw::Timer::ModeMultiple);

  // Without one, nothing opens.
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  windows->CloseNoDeviceWindow();
  fw::Thread::Sleep(1);
  EXPECT_FALSE(NoiPodFoundWindow::Exists());
  EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode(), fw::Timer::ModeOff);
}

TEST_F(DeviceWindowsTest, WithoutTheirWindowsCloseAndEraseOpenNone) {
  const int before = fw::Window::WindowCount();
  windows->CloseNoDeviceWindow();
  windows->EraseInterface();
  fw::Thread::Sleep(1);
  EXPECT_FALSE(NoiPodFoundWindow::Exists());
  EXPECT_FALSE(MainWindow::Exists());
  EXPECT_EQ(fw::Window::WindowCount(), before);
}

}  // namespace

namespace {

// The device layer's boxes: a message box with its text, and a Yes/No
// question whose Return button is the one the caller names.
TEST_F(DeviceWindowsTest, TheDeviceLayersBoxesAreAMessageAndAYesNoQuestion) {
  using fw::testing::DialogScript;
  windows->ShowMessage("NilObject in FindiPod_Mac");
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "msgbox");
  EXPECT_EQ(DialogScript::Shown()[0].message, "NilObject in FindiPod_Mac");

  struct Case {
    const char* what;
    bool noIsDefault;
    int answer;  // the button chosen; -1 presses Return
    bool yes;
  };
  const Case cases[] = {
      {"Yes chosen", true, 0, true},
      {"No chosen", false, 1, false},
      {"Return with No the default", true, -1, false},
      {"Return with Yes the default", false, -1, true},
  };
  for (const Case& c : cases) {
    DialogScript::Clear();
    if (c.answer >= 0) DialogScript::PushAnswer(c.answer);
    EXPECT_EQ(windows->AskYesNo("Turn on Enable Disk Use\r\rPressing Yes will turn it on.", c.noIsDefault), c.yes)
        << c.what;
    ASSERT_EQ(DialogScript::Shown().size(), 1u) << c.what;
    EXPECT_EQ(DialogScript::Shown()[0].kind, "dialog") << c.what;
    EXPECT_EQ(DialogScript::Shown()[0].message, "Turn on Enable Disk Use\r\rPressing Yes will turn it on.") << c.what;
    EXPECT_EQ(DialogScript::Shown()[0].buttons, (std::vector<std::string>{"Yes", "No"})) << c.what;
  }
}

}  // namespace
