// The help window: its controls, where it finds the ReadMe and which files it
// refuses, the bundled ReadMe rendered, and its two buttons.
#include "ui/TroubleshootingWindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

using fw::testing::DialogScript;

// The blank after \b only ends the control word and \par ends the paragraph, so the field shows
// this as "Beside the program" with one line break after it. Tests further down compare with
// exactly that text.
const char kTinyRtf[] = "{\\rtf1\\ansi {\\b Beside} the program\\par}";

// Each test gets its own temporary folder as the program's folder, empty but for a resources
// folder. The window reads the ReadMe as it is made, so a test writes its files first and calls
// Instance() afterwards.
class TroubleshootingWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The wait cursor is the application's: make sure there is one.
    if (!fw::Application::Instance()) app = new fw::Application();
  }
  void SetUp() override {
    dir = fixtures::MakeTempFolder("kp-troubleshooting");
    std::filesystem::create_directories(dir + "/resources");
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive a change of the environment. The flag keeps "not set" apart from "set but
    // empty", so that TearDown can restore either.
    const char* old = std::getenv("KESTROVA_APP_DIR");
    hadAppDir = old != nullptr;
    oldAppDir = old ? old : "";
    ::setenv("KESTROVA_APP_DIR", dir.c_str(), 1);
    DialogScript::Clear();
  }
  void TearDown() override {
    // Exists() is asked first because Instance() makes a window when there is none.
    if (TroubleshootingWindow::Exists()) TroubleshootingWindow::Instance().Close();
    fw::Thread::Sleep(0);
    // The variable is put back from the saved copy, whatever the test itself set it to meanwhile.
    if (hadAppDir) ::setenv("KESTROVA_APP_DIR", oldAppDir.c_str(), 1);
    else ::unsetenv("KESTROVA_APP_DIR");
    fixtures::RemoveTree(dir);
    DialogScript::Clear();
  }
  static inline fw::Application* app = nullptr;
  std::string dir, oldAppDir;
  bool hadAppDir = false;
};

// No ReadMe is written here, so only the fixed texts and the layout are looked at.
TEST_F(TroubleshootingWindowTest, WindowAndControls) {
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  EXPECT_EQ(w.Title(), "Instructions & Troubleshooting");
  EXPECT_EQ(w.Width(), 636);
  EXPECT_EQ(w.Height(), 520);
  EXPECT_EQ(w.Frame(), fw::WindowFrame::Sheet);
  EXPECT_TRUE(w.Resizeable());
  // An ASSERT, since the loop below indexes seven controls and must not run past a shorter list.
  ASSERT_EQ(w.Controls().size(), 7u);
  // Addresses are compared, so this fixes which control stands at each place in the list, not just
  // that an equal one does.
  const fw::Control* order[] = {&w.GroupBox1,   &w.outfield,    &w.StaticText1,      &w.StaticText2,
                                &w.PushButton1, &w.StaticText3, &w.OpenReadmeButton};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(w.Controls()[i], order[i]) << i;
  EXPECT_EQ(w.outfield.ParentControl(), &w.GroupBox1);
  EXPECT_EQ(w.StaticText1.ParentControl(), &w.GroupBox1);
  EXPECT_EQ(w.StaticText2.ParentControl(), &w.GroupBox1);
  EXPECT_EQ(w.PushButton1.ParentControl(), nullptr);
  EXPECT_EQ(w.StaticText2.Text(), "IMPORTANT");
  EXPECT_EQ(w.StaticText1.Text(), "To avoid data loss on your iPod make sure to follow the instructions below.");
  EXPECT_NE(fw::testing::ShownText(w.StaticText3).find("the Instructions & Troubleshooting item"), std::string::npos);
  EXPECT_EQ(w.PushButton1.Caption(), "OK");
  EXPECT_TRUE(w.PushButton1.Default);
  EXPECT_EQ(w.OpenReadmeButton.Caption(), "Open ReadMe");
  EXPECT_FALSE(w.OpenReadmeButton.Default || w.OpenReadmeButton.Cancel);

  // The group box and the field grow with the window, OK keeps to the corner.
  w.SetWidth(736);
  // Both sides have now grown by 100, from 636 by 520 to 736 by 620. What stretches gains 100 in
  // size and what is tied to the right or bottom edge moves by 100: the group box at 696 still
  // leaves 40 of the window's width free.
  w.SetHeight(620);
  EXPECT_EQ(w.GroupBox1.Width(), 696);
  EXPECT_EQ(w.outfield.Height(), 417);
  EXPECT_EQ(w.PushButton1.Left(), 630);
  EXPECT_EQ(w.PushButton1.Top(), 585);
  EXPECT_EQ(w.OpenReadmeButton.Left(), 392);
  EXPECT_EQ(w.StaticText3.Top(), 451);
}

// Its close box closes it, as OK does.
TEST_F(TroubleshootingWindowTest, TheCloseBoxClosesIt) {
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  EXPECT_TRUE(fw::testing::HasCloseBox(w));
  fw::testing::UserCloses(w);
  // The short sleep gives a close that is carried out a moment later the time to happen before
  // Exists() is asked.
  fw::Thread::Sleep(1);
  EXPECT_FALSE(TroubleshootingWindow::Exists());
}

// Without a file readMef stays null and the first text is never replaced. The push on Open ReadMe
// must then neither hand anything over nor close the window, while OK closes it at once.
TEST_F(TroubleshootingWindowTest, NoReadMeLeavesTheLoadingTextAndOpenReadMeDoesNothing) {
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  EXPECT_EQ(w.readMef, nullptr);
  EXPECT_EQ(w.outfield.Text(), "Loading ReadMe.rtf...\n");
  w.OpenReadmeButton.Push();
  EXPECT_TRUE(TroubleshootingWindow::Exists());
  EXPECT_TRUE(DialogScript::Shown().empty());
  w.PushButton1.Push();
  EXPECT_FALSE(TroubleshootingWindow::Exists());
}

// The steps build on each other: each one changes one of the two places and asks FindReadMe again.
// No window is needed, as both functions under test are static.
TEST_F(TroubleshootingWindowTest, TheReadMeBesideTheProgramWinsAndOnlyAPlainRtfFileCounts) {
  const std::string beside = dir + "/ReadMe.rtf", bundled = dir + "/resources/ReadMe.rtf";
  // A null result becomes the word "none", so every step compares plain strings and a failure
  // prints the path that was found.
  auto found = [] {
    auto f = TroubleshootingWindow::FindReadMe();
    return f ? f->NativePath() : std::string("none");
  };
  EXPECT_EQ(found(), "none");
  fixtures::WriteFile(bundled, kTinyRtf);
  EXPECT_EQ(found(), bundled);
  fixtures::WriteFile(beside, kTinyRtf);
  EXPECT_EQ(found(), beside);
  // A link beside the program, even to a good ReadMe, is passed over.
  std::filesystem::remove(beside);
  // The file had to be removed first, because create_symlink fails when the name is already taken.
  std::filesystem::create_symlink(bundled, beside);
  EXPECT_EQ(found(), bundled);
  std::filesystem::remove(beside);
  std::filesystem::create_directory(beside);  // a folder of that name
  EXPECT_EQ(found(), bundled);
  std::filesystem::remove(bundled);
  // The bundled place refuses links too. The folder named ReadMe.rtf still stands beside the
  // program, so neither place has a usable file and the search ends with none.
  std::filesystem::create_symlink("/etc/passwd", bundled);
  EXPECT_EQ(found(), "none");

  fixtures::WriteFile(dir + "/notes.txt", kTinyRtf);
  fixtures::WriteFile(dir + "/Other.RTF", kTinyRtf);
  // All that differs between the two files is the name: notes.txt is refused although its content
  // is RTF, and Other.RTF passes because the ending is compared without regard to case. A null
  // item is a permitted argument and gives false.
  EXPECT_FALSE(TroubleshootingWindow::UsableReadMe(std::make_shared<fw::FolderItem>(dir + "/notes.txt")));
  EXPECT_TRUE(TroubleshootingWindow::UsableReadMe(std::make_shared<fw::FolderItem>(dir + "/Other.RTF")));
  EXPECT_FALSE(TroubleshootingWindow::UsableReadMe(std::make_shared<fw::FolderItem>(dir + "/.rtf")));
  EXPECT_FALSE(TroubleshootingWindow::UsableReadMe(nullptr));
}

TEST_F(TroubleshootingWindowTest, OpenReadMeHandsTheShownFileToTheDesktopAndCloses) {
  fixtures::WriteFile(dir + "/resources/ReadMe.rtf", kTinyRtf);
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  // The text is there as soon as Instance() returns, with no call to Show() needed.
  EXPECT_EQ(w.outfield.Text(), "Beside the program\n");
  w.OpenReadmeButton.Push();
  // The hand-over is recorded in DialogScript, where the test can read its kind and path. The
  // count is asserted because the next lines read the first entry.
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "launch");
  EXPECT_EQ(DialogScript::Shown()[0].message, dir + "/resources/ReadMe.rtf");
  EXPECT_FALSE(TroubleshootingWindow::Exists());
}

// Nothing on the desktop opens an RTF file: a box says where it is, and the
// window stays with the ReadMe shown.
TEST_F(TroubleshootingWindowTest, OpenReadMeThatTheDesktopRefusesSaysWhereTheFileIs) {
  fixtures::WriteFile(dir + "/resources/ReadMe.rtf", kTinyRtf);
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  // Must come before the push, as it applies to the next hand-over only.
  DialogScript::RefuseNextHandOffs(1);
  w.OpenReadmeButton.Push();
  // Messages holds the path that was handed over and then the box's text, in the order they came.
  // Comparing the whole list also shows that the box came once.
  EXPECT_EQ(DialogScript::Messages(),
            (std::vector<std::string>{dir + "/resources/ReadMe.rtf", "The ReadMe could not be opened. It is the file:\r\r" +
                                                                         dir + "/resources/ReadMe.rtf"}));
  EXPECT_TRUE(TroubleshootingWindow::Exists());
}

// The desktop's opener started and then found nothing to open it with: the
// window had closed, and the box still says where the file is.
TEST_F(TroubleshootingWindowTest, OpenReadMeRefusedSoonAfterSaysWhereTheFileIs) {
  fixtures::WriteFile(dir + "/resources/ReadMe.rtf", kTinyRtf);
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  // Unlike the test before, the hand-over seems to succeed at first, so the window closes on the
  // push and the refusal comes when it is gone. The box therefore has to find the path without the
  // window.
  DialogScript::RefuseNextHandOffsLater(1);
  w.OpenReadmeButton.Push();
  EXPECT_FALSE(TroubleshootingWindow::Exists());
  // Waits at most 10 times 20 ms for the second message and stops as soon as it is there. If it
  // never comes, the comparison below fails and prints what did.
  for (int i = 0; i < 10 && DialogScript::Messages().size() < 2; ++i) fw::Thread::Sleep(20);
  EXPECT_EQ(DialogScript::Messages(),
            (std::vector<std::string>{dir + "/resources/ReadMe.rtf", "The ReadMe could not be opened. It is the file:\r\r" +
                                                                         dir + "/resources/ReadMe.rtf"}));
}

// What the user typed must not survive a close. Instance() is called anew each time, because after
// Close() the earlier window is gone and the last call has to make a new one from the file.
TEST_F(TroubleshootingWindowTest, ReopeningReadsTheReadMeAgain) {
  fixtures::WriteFile(dir + "/ReadMe.rtf", kTinyRtf);
  TroubleshootingWindow::Instance().outfield.InsertText("typed by the user");
  TroubleshootingWindow::Instance().Close();
  fw::Thread::Sleep(0);
  EXPECT_EQ(TroubleshootingWindow::Instance().outfield.Text(), "Beside the program\n");
}

TEST_F(TroubleshootingWindowTest, TheBundledReadMeShowsStyledFromItsTop) {
  // The source tree is laid out as the program's folder: resources/ReadMe.rtf.
  ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
  TroubleshootingWindow& w = TroubleshootingWindow::Instance();
  w.Show();
  ASSERT_NE(w.readMef, nullptr);
  EXPECT_EQ(w.readMef->NativePath(), std::string(KESTROVA_SOURCE_DIR) + "/resources/ReadMe.rtf");
  const std::string text = w.outfield.Text();
  // rfind with position 0 looks at the start only, so this asks whether the text begins with the
  // title. A failure prints the first 80 bytes.
  EXPECT_EQ(text.rfind("Kestrova Photo\n", 0), 0u) << text.substr(0, 80);
  // Besides plain headings these hold a long dash, accented letters and curly quotes, which must
  // come out of the RTF as proper UTF-8.
  for (const char* part : {"Finding your iPod", "KESTROVA_VOLUMES", "Quick Save", "When something fails",
                           "\u2014on Linux", "r\u00e9sum\u00e9", "\u201cNo iPod Found\u201d", "iPod\u2019s"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("Heading 1"), std::string::npos);  // the style sheet is not text
  EXPECT_EQ(text.find("fonttbl"), std::string::npos);

  // The styles are gathered over all runs, so each has to occur somewhere but not in a given
  // place. The limits below are minimums, which lets the ReadMe gain further sizes, colours and
  // fonts without breaking the test.
  auto runs = fw::testing::StyledRuns(w.outfield);
  std::set<double> sizes;
  std::set<fw::Color> colours;
  std::set<std::string> fonts;
  bool bold = false, italic = false, centred = false;
  for (const auto& r : runs) {
    sizes.insert(r.style.size);
    colours.insert(r.style.color);
    fonts.insert(r.style.font);
    bold |= r.style.bold;
    italic |= r.style.italic;
    centred |= r.style.alignment == 2;
  }
  EXPECT_GE(sizes.size(), 4u);
  EXPECT_GE(colours.size(), 3u);
  EXPECT_GE(fonts.size(), 3u);
  EXPECT_TRUE(bold && italic && centred);
  // Guards the two reads of the first run below.
  ASSERT_FALSE(runs.empty());
  EXPECT_TRUE(runs[0].style.bold);  // the title
  EXPECT_EQ(runs[0].style.alignment, 2);

  EXPECT_EQ(w.outfield.Top(), 110);  // back in view
  EXPECT_EQ(w.outfield.SelStart(), 0);
  EXPECT_EQ(w.outfield.ScrollPosition(), 0);
  // The wait cursor shown during loading must have been taken back.
  EXPECT_EQ(fw::Application::Instance()->MouseCursor(), fw::MouseCursorKind::Arrow);

  fw::testing::Activate(w);
  w.Refresh();
  // Gives the window time to draw before its picture is taken.
  fw::Thread::Sleep(100);
  auto shot = fw::testing::ScreenShot(w);
  ASSERT_NE(shot, nullptr);
  // No error when the folder is already there, so other tests may have made it first.
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/troubleshooting.png")));
}

}  // namespace
