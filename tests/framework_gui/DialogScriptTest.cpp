#include "framework/DialogScript.h"

#include <gtest/gtest.h>

#include "framework/FileDialogs.h"
#include "framework/FolderItem.h"
#include "framework/MsgBox.h"

namespace {

using fw::testing::DialogScript;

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

TEST_F(DialogScriptTest, MessageBoxesTakeNoAnswerFromTheQueue) {
  DialogScript::PushAnswer(1);
  fw::MsgBox("Just a note");
  EXPECT_FALSE(fw::AskYesNo("Still gets the 1"));
}

TEST_F(DialogScriptTest, FolderAndSaveChoosersAreScripted) {
  auto folder = std::make_shared<fw::FolderItem>("/tmp");
  DialogScript::PushFolder(folder);
  DialogScript::PushFolder(nullptr);
  EXPECT_EQ(fw::SelectFolder("Choose a destination"), folder);
  EXPECT_EQ(fw::GetSaveFolderItem("JPEGimage", "00001.jpg"), nullptr);  // cancelled
  EXPECT_EQ(fw::SelectFolder("Nothing queued"), nullptr);
  const auto& d = DialogScript::Shown();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].kind, "selectfolder");
  EXPECT_EQ(d[0].message, "Choose a destination");
  EXPECT_EQ(d[1].kind, "savefile");
  EXPECT_EQ(d[1].message, "00001.jpg");
  EXPECT_EQ(d[1].explanation, "JPEGimage");
}

TEST_F(DialogScriptTest, ClearForgetsRecordsAndQueuedAnswers) {
  DialogScript::PushAnswer(1);
  fw::MsgBox("x");
  DialogScript::Clear();
  EXPECT_TRUE(DialogScript::Shown().empty());
  EXPECT_TRUE(fw::AskYesNo("answered by default"));
}

}  // namespace
