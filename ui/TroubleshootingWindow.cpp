/*
 * Finds the program's ReadMe, renders its RTF into a read-through field and can hand the file on
 * to another application. The constructor lays out the window with a placeholder text; Event_Open
 * then looks for the file, keeps it in readMef and passes it to parseRTF. The "Open ReadMe" button
 * works on that same readMef, so display and button concern one file. As the window is resized,
 * Event_Resized fits the field to the group box.
 */
#include "ui/TroubleshootingWindow.h"

#include <algorithm>
#include <exception>

#include "framework/core/Application.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/paint/Graphics.h"
#include "framework/widgets/Launcher.h"
#include "framework/widgets/MsgBox.h"
#include "rtf/RtfParser.h"

// The null test comes first because the other tests use the pointer. The size test refuses a name
// that is nothing but ".rtf"; the ending is compared without regard to case, so "ReadMe.RTF"
// passes.
bool TroubleshootingWindow::UsableReadMe(const fw::Ref<fw::FolderItem>& f) {
  if (!f || f->IsLink() || !f->IsFile()) return false;
  const std::string name = f->Name();
  return name.size() > 4 && fw::EndsWithCaseBlind(name, ".rtf");
}

TroubleshootingWindow::TroubleshootingWindow()
    : GroupBox1(*this, 20, 14, 596, 428),
      outfield(*this, 36, 110, 566, 317),
      StaticText1(*this, 109, 64, 420, 34,
                  "To avoid data loss on your iPod make sure to follow the instructions below."),
      StaticText2(*this, 212, 38, 215, 27, "IMPORTANT"),
      PushButton1(*this, 530, 485, 69, 20, "OK"),
      StaticText3(*this, 70, 451, 480, 31,
                  "This information can be displayed again by selecting the Instructions && Troubleshooting "
                  "item under the Help Menu above or by opeing the ReadMe.rtf file that came with the application."),
      OpenReadmeButton(*this, 392, 486, 120, 20, "Open ReadMe") {
  SetTitle("Instructions & Troubleshooting");
  SetFrame(fw::WindowFrame::Sheet);
  SetWidth(636);
  SetHeight(520);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(true);
  SetCloseBox(true);
  SetMaximizeButton(false);
  SetPlacement(fw::WindowPlacement::MainScreen);

  GroupBox1.LockLeft = GroupBox1.LockTop = GroupBox1.LockRight = GroupBox1.LockBottom = true;
  // Draws the frame from the canvas's current size, not the constructed one, so it follows the box
  // as its four locks stretch it.
  GroupBox1.Paint = [this](fw::Graphics& g) {
    g.ForeColor = fw::RGB(178, 178, 178);
    g.DrawRoundRect(0, 0, GroupBox1.Width(), GroupBox1.Height(), 8, 8);
  };

  outfield.SetParentControl(&GroupBox1);
  outfield.LockLeft = outfield.LockTop = outfield.LockRight = outfield.LockBottom = true;
  outfield.SetTextFont("System");
  outfield.SetTextSize(12);
  outfield.SetText("Loading ReadMe.rtf...\r");

  for (fw::Label* l : {&StaticText1, &StaticText2, &StaticText3}) {
    l->LockLeft = l->LockTop = l->LockRight = l->LockBottom = false;
    l->SetTextFont("System");
    l->SetTextColor(fw::RGB(0, 0, 0));
    l->SetTextAlign(fw::TextAlign::Center);
  }
  StaticText1.SetParentControl(&GroupBox1);
  StaticText1.SetTextSize(12);
  StaticText1.SetBold(true);
  StaticText1.SetMultiline(true);
  StaticText2.SetParentControl(&GroupBox1);
  StaticText2.SetTextSize(24);
  StaticText2.SetBold(true);
  StaticText3.SetTextSize(10);
  StaticText3.SetMultiline(true);

  PushButton1.LockLeft = PushButton1.LockTop = false;
  PushButton1.LockRight = PushButton1.LockBottom = true;
  PushButton1.Default = true;
  PushButton1.Cancel = false;
  PushButton1.Action = [this] { PushButton1_Action(); };
  OpenReadmeButton.LockLeft = OpenReadmeButton.LockTop = false;
  OpenReadmeButton.LockRight = OpenReadmeButton.LockBottom = false;
  OpenReadmeButton.Default = false;
  OpenReadmeButton.Cancel = false;
  OpenReadmeButton.Action = [this] { OpenReadmeButton_Action(); };

  SetTabOrder({&outfield, &PushButton1, &OpenReadmeButton});
}

TroubleshootingWindow& TroubleshootingWindow::Instance() { return fw::ImplicitInstance<TroubleshootingWindow>::Get(); }
bool TroubleshootingWindow::Exists() { return fw::ImplicitInstance<TroubleshootingWindow>::Exists(); }

fw::Ref<fw::FolderItem> TroubleshootingWindow::FindReadMe() {
  // Beside the program first, so a ReadMe put there wins over the bundled one.
  if (auto app = fw::SpecialFolder::ApplicationFolder()) {
    auto f = app->Child("ReadMe.rtf");
    if (UsableReadMe(f)) return f;
  }
  if (auto res = fw::SpecialFolder::Resources()) {
    auto f = res->Child("ReadMe.rtf");
    if (UsableReadMe(f)) return f;
  }
  return nullptr;
}

// A missing ReadMe leaves readMef nil: nothing is parsed, and OpenReadmeButton_Action returns at
// its first test.
void TroubleshootingWindow::Event_Open() {
  readMef = FindReadMe();
  if (readMef) parseRTF(*readMef);
}

// The stream is opened before the cursor changes, so the early return has no cursor to put back.
// Closing the stream and restoring the arrow stand after the catch, so they happen whether the
// parse finished or threw.
void TroubleshootingWindow::parseRTF(const fw::FolderItem& f) {
  fw::Ref<fw::BinaryStream> stream = fw::BinaryStream::Open(f);
  if (!stream) return;
  fw::Application* app = fw::Application::Instance();
  if (app) app->SetMouseCursor(fw::MouseCursorKind::Watch);
  try {
    RtfParser parser;
    parser.Parse(*stream, outfield);
  } catch (const std::exception&) {
    // Show what was read rather than leave the field out of view.
    if (outfield.Top() > Height()) outfield.Postprocess();
  }
  stream->Close();
  if (app) app->SetMouseCursor(fw::MouseCursorKind::Arrow);
  // Puts the selection and the view at the start, so reading begins at the top of the text.
  outfield.SetSelStart(0);
  outfield.SetScrollPosition(0);
}

// The brackets give the constructed margins: 616 - 602 = 14 on the right and 442 - 427 = 15 at the
// bottom. With the box widened by 100 to 696, right is 20 + 696 - 14 = 702 and the field becomes
// 702 - 36 = 666 wide, also 100 more. The numbers repeat the constructor's and must change with
// them; max keeps a very small window from giving a negative size.
void TroubleshootingWindow::Event_Resized() {
  const int right = GroupBox1.Left() + GroupBox1.Width() - (20 + 596 - (36 + 566));
  const int bottom = GroupBox1.Top() + GroupBox1.Height() - (14 + 428 - (110 + 317));
  outfield.SetWidth(std::max(0, right - outfield.Left()));
  outfield.SetHeight(std::max(0, bottom - outfield.Top()));
}

void TroubleshootingWindow::PushButton1_Action() { Close(); }

void TroubleshootingWindow::OpenReadmeButton_Action() {
  // Tested again at the click, since the file may have been moved or replaced since the window
  // opened.
  if (!UsableReadMe(readMef)) return;
  // Nothing on this desktop opens it: say where it is. Refused at once, the
  // window stays to be read here; refused soon after, it has closed already.
  const std::string path = readMef->NativePath();
  // Holds its own copy of the path and no pointer to the window, because it may be called after
  // the window has closed.
  auto refused = [path] { fw::MsgBox("The ReadMe could not be opened. It is the file:\r\r" + path); };
  if (!fw::Launch(*readMef, true, refused)) {
    refused();
    return;
  }
  Close();
}
