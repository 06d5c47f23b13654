#include "framework/widgets/DialogScript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/widgets/FileDialogs.h"
#include "framework/widgets/FileType.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/MsgBox.h"
#include "framework/widgets/TestHooks.h"

namespace {

using fw::testing::DialogScript;

// The queues and records are static and shared by the whole process, so they are cleared before
// and after each test. The choosers' last folder outlives Clear(), and a test that depends on it
// has to reset it itself.
class DialogScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { DialogScript::Clear(); }
  void TearDown() override { DialogScript::Clear(); }
};

TEST_F(DialogScriptTest, MessagesAreRecordedInOrderWithTheirButtons) {
  ASSERT_TRUE(DialogScript::Installed());
  fw::MsgBox("First");
  fw::MessageDialog("Second", "More detail", {"Save", "Discard", "Cancel"}, fw::DialogIcon::Stop);
  fw::AskYesNo("Third?");
  // Stops the test if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(DialogScript::Shown().size(), 3u);
  EXPECT_EQ(DialogScript::Messages(), (std::vector<std::string>{"First", "Second", "Third?"}));
  const auto& d = DialogScript::Shown();
  EXPECT_EQ(d[0].kind, "msgbox");
  EXPECT_EQ(d[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(d[1].kind, "dialog");
  EXPECT_EQ(d[1].explanation, "More detail");
  EXPECT_EQ(d[1].buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
  EXPECT_EQ(d[2].buttons, (std::vector<std::string>{"Yes", "No"}));
}

// An answer is the index of a button. AskYesNo has Yes at 0 and No at 1, so the queued 1 comes
// back as false; -1 stands for a dialog dismissed without a choice and is returned unchanged.
TEST_F(DialogScriptTest, AnswersComeFromTheQueueAndDefaultToTheFirstButton) {
  DialogScript::PushAnswer(1);
  DialogScript::PushAnswer(2);
  DialogScript::PushAnswer(-1);
  EXPECT_FALSE(fw::AskYesNo("No, please"));
  EXPECT_EQ(fw::MessageDialog("Pick", "", {"a", "b", "c"}, fw::DialogIcon::Note), 2);
  EXPECT_EQ(fw::MessageDialog("Dismissed", "", {"a", "b"}, fw::DialogIcon::Note), -1);
  // Queue empty: the default button, i.e. Yes.
  EXPECT_TRUE(fw::AskYesNo("Default"));
  EXPECT_EQ(fw::MessageDialog("Default", "", {"a", "b"}, fw::DialogIcon::Caution), 0);
}

// With OK as its one button a message box has nothing to answer. If it took the 1 from the queue,
// the question after it would fall back to Yes.
TEST_F(DialogScriptTest, MessageBoxesTakeNoAnswerFromTheQueue) {
  DialogScript::PushAnswer(1);
  fw::MsgBox("Just a note");
  EXPECT_FALSE(fw::AskYesNo("Still gets the 1"));
}

TEST_F(DialogScriptTest, FolderAndSaveChoosersAreScripted) {
  auto folder = std::make_shared<fw::FolderItem>("/tmp");
  DialogScript::PushFolder(folder);
  DialogScript::PushFolder(nullptr);
  // Both kinds of chooser draw on one folder queue. The result is the very object that was queued;
  // a queued null means cancelled, and an empty queue gives null as well, where a message dialog
  // would give its first button.
  EXPECT_EQ(fw::SelectFolder("Choose a destination"), folder);
  EXPECT_EQ(fw::GetSaveFolderItem("JPEGimage", "00001.jpg"), nullptr);  // cancelled
  EXPECT_EQ(fw::SelectFolder("Nothing queued"), nullptr);
  const auto& d = DialogScript::Shown();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].kind, "selectfolder");
  EXPECT_EQ(d[0].message, "Choose a destination");
  EXPECT_EQ(d[1].kind, "savefile");
  EXPECT_EQ(d[1].message, "00001.jpg");
  EXPECT_EQ(d[1].explanation, "JPEGimage (*)");  // a type nobody declared
}

// The save dialog names a declared type as Linux dialogs do, whatever
// spacing and letter case the program's filter uses.
TEST_F(DialogScriptTest, TheSaveFilterNamesADeclaredTypeAsLinuxDialogsDo) {
  auto jpeg = std::make_shared<fw::FileType>();
  jpeg->Name = "JPEG Image";
  jpeg->Extensions = "jpg";
  fw::DeclareFileType(jpeg);
  // Spaces and letter case are ignored in the lookup, so both spellings find "JPEG Image". The
  // declared "jpg" is shown together with "jpeg".
  EXPECT_EQ(fw::ChooserFilter("JPEGimage"), "JPEG image (*.jpg *.jpeg)");
  EXPECT_EQ(fw::ChooserFilter("jpeg image"), "JPEG image (*.jpg *.jpeg)");
  EXPECT_EQ(fw::ChooserFilter("*.jpg"), "*.jpg");
  EXPECT_EQ(fw::ChooserFilter(""), "");
  EXPECT_EQ(fw::ChooserFilter("Raw photo"), "Raw photo (*)");
  auto raw = std::make_shared<fw::FileType>();
  raw->Name = "Raw photo";
  // Extensions are separated by semicolons and may be written with or without the dot: "cr2" and
  // ".nef" become "*.cr2" and "*.nef".
  raw->Extensions = "cr2;.nef";
  fw::DeclareFileType(raw);
  EXPECT_EQ(fw::ChooserFilter("RawPhoto"), "Raw photo (*.cr2 *.nef)");
  fw::GetSaveFolderItem("JPEGimage", "IMG_0001.jpg");
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].explanation, "JPEG image (*.jpg *.jpeg)");
  jpeg.reset();  // released at exit: the dialogs forget it too
  // Declaring a type does not keep it alive. With its owner gone the name is treated as undeclared
  // again, so these types cannot leak into other tests.
  EXPECT_EQ(fw::ChooserFilter("JPEGimage"), "JPEGimage (*)");
}

// Where the choosers open: the folder used last in this run, else the
// user's Pictures folder (XDG), else the home folder.
TEST_F(DialogScriptTest, ChoosersOpenInTheFolderUsedLastElsePicturesElseHome) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs that overlap from sharing a folder.
  const fs::path root = fs::path("/tmp") / ("kp-choosers-" + std::to_string(::getpid()));
  fs::create_directories(root / "home/.config");
  fs::create_directories(root / "home/My Photos");
  fs::create_directories(root / "used");
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv is called, because the pointers from getenv may no longer be valid after
  // the environment changes.
  const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
  // An earlier test in the same process may already have chosen a folder, and that one would win
  // over Pictures and home.
  fw::testing::ForgetChoosersFolder();
  // Opens a chooser and cancels it with a null folder, so that looking does not change the folder
  // remembered. Clearing first makes record 0 the dialog opened here.
  auto opensIn = [](bool save) {
    DialogScript::Clear();
    DialogScript::PushFolder(nullptr);
    if (save) fw::GetSaveFolderItem("", "x.jpg");
    else fw::SelectFolder("Where?");
    return DialogScript::Shown().empty() ? std::string("none") : DialogScript::Shown()[0].folder;
  };
  // No Pictures folder named: home.
  EXPECT_EQ(opensIn(false), (root / "home").string());
  {
    // The inner block closes the stream, so the line is on disk before the next chooser looks for
    // it.
    std::ofstream dirs(root / "home/.config/user-dirs.dirs");
    dirs << "XDG_PICTURES_DIR=\"$HOME/My Photos\"\n";
  }
  EXPECT_EQ(opensIn(true), (root / "home/My Photos").string());
  // A folder chosen is where both open next; so is the folder of a saved file.
  DialogScript::PushFolder(std::make_shared<fw::FolderItem>((root / "used").string()));
  fw::SelectFolder("Copy into");
  EXPECT_EQ(opensIn(true), (root / "used").string());
  DialogScript::PushFolder(std::make_shared<fw::FolderItem>((root / "home/My Photos/a.jpg").string()));
  // The folder kept is the one that holds the file. The file itself was never created, so it need
  // not exist.
  fw::GetSaveFolderItem("", "a.jpg");
  EXPECT_EQ(opensIn(false), (root / "home/My Photos").string());
  // A folder that went away is passed over.
  DialogScript::PushFolder(std::make_shared<fw::FolderItem>((root / "used").string()));
  fw::SelectFolder("Copy into");
  // The folder still existed when it was chosen, so its existence has to be checked when the next
  // chooser opens.
  fs::remove_all(root / "used");
  EXPECT_EQ(opensIn(false), (root / "home/My Photos").string());

  fw::testing::ForgetChoosersFolder();
  ::setenv("HOME", savedHome.c_str(), 1);
  // The old pointer is just tested for null here, to tell a variable that was unset from one that
  // was set but empty.
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(root);
}

TEST_F(DialogScriptTest, ClearForgetsRecordsAndQueuedAnswers) {
  DialogScript::PushAnswer(1);
  fw::MsgBox("x");
  // The message box left the 1 in the queue, so Clear() has both a record and an answer to drop.
  // Had the answer survived, the question below would return false.
  DialogScript::Clear();
  EXPECT_TRUE(DialogScript::Shown().empty());
  EXPECT_TRUE(fw::AskYesNo("answered by default"));
}

}  // namespace
