/*
 * Offers a newer version of the application in a sheet and acts on the answer. Event_Open fills
 * the question and the feature list from Module1's webVersion and webFeatures, so those must be
 * set beforehand, and works out how tall the open sheet must be. The triangle then only switches
 * between the closed height and that open one. Declining, or a page that fails to open, closes the
 * sheet, and Event_Close passes control to the main window's device search; a successful Yes hides
 * the sheet and quits instead.
 */
#include "ui/NewVersionWindow.h"

#include <algorithm>
#include <vector>

#include "framework/core/Application.h"
#include "framework/paint/Graphics.h"
#include "framework/widgets/Launcher.h"
#include "framework/widgets/MsgBox.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/VersionThread.h"

namespace {

// The search is literal, so ? and $ have no special meaning; text without the placeholder comes
// back unchanged.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The height a multi-line label of this width needs for text, lines broken
// at carriage returns and wrapped at spaces.
int WrappedTextHeight(const std::string& text, int width, int textSize) {
  // This tiny picture is never shown; it only supplies a Graphics to measure with. Font and size
  // must match the label's, or the line count will be off.
  fw::Picture pic(1, 1);
  fw::Graphics& g = pic.Graphics();
  g.TextFont = "System";
  g.TextSize = textSize;
  int lines = 0;
  size_t start = 0;
  // With <= an empty text still counts as one line, and so does the empty paragraph after a final
  // carriage return: "a\r" gives 2 lines.
  while (start <= text.size()) {
    size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    int inParagraph = 1;
    std::string line;
    size_t w = 0;
    while (w < paragraph.size()) {
      size_t next = paragraph.find(' ', w);
      if (next == std::string::npos) next = paragraph.size();
      const std::string word = paragraph.substr(w, next - w);
      const std::string tried = line.empty() ? word : line + " " + word;
      // The first word of a line is accepted however wide it is, so a single overlong word counts
      // as one line.
      if (!line.empty() && g.StringWidth(tried) > width) {
        ++inParagraph;
        line = word;
      } else {
        line = tried;
      }
      w = next + 1;
    }
    lines += inParagraph;
    start = end + 1;
  }
  // Half a line to spare: the label's own wrapping may break a word sooner.
  return lines * g.TextHeight() + g.TextHeight() / 2 + 4;
}

}  // namespace

std::string NewVersionWindow::kNewVersionAvail(const std::string& language) {
  return fw::System::GetLocalizedString(
      "NewVersionWindow.kNewVersionAvail",
      "There is a new version (?\?\?\?) of $$$$ available. Would you like to download this new version?", language);
}
std::string NewVersionWindow::kDownloadNewVersion(const std::string& language) {
  return fw::System::GetLocalizedString("NewVersionWindow.kDownloadNewVersion", "Download a new version?", language);
}
std::string NewVersionWindow::kYes(const std::string& language) {
  return fw::System::GetLocalizedString("NewVersionWindow.kYes", "Yes", language);
}
std::string NewVersionWindow::kNo(const std::string& language) {
  return fw::System::GetLocalizedString("NewVersionWindow.kNo", "No", language);
}
std::string NewVersionWindow::kNewFeatures(const std::string& language) {
  return fw::System::GetLocalizedString("NewVersionWindow.kNewFeatures", "New Features:", language);
}

NewVersionWindow::NewVersionWindow()
    : StaticText1(*this, 20, 14, 341, 22, kDownloadNewVersion()),
      PushButton1(*this, 211, 89, 69, 20, kNo()),
      YesButton(*this, 292, 89, 69, 20, kYes()),
      StaticText2(*this, 20, 43, 341, 39, kNewVersionAvail()),
      DisclosureTriangle1(*this, 20, 91, 18, 20),
      StaticText3(*this, 44, 90, 100, 20, kNewFeatures()),
      StaticText4(*this, 20, 122, 341, 158, "Label:") {
  SetTitle("Download new version?");
  SetFrame(fw::WindowFrame::Sheet);
  SetWidth(381);
  // StaticText4 starts at 122, exactly the closed height, so the features lie just below the
  // visible part until the sheet grows.
  SetHeight(kClosedHeight);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(true);
  SetCloseBox(true);
  SetMaximizeButton(true);
  SetPlacement(fw::WindowPlacement::MainScreen);
  for (fw::Control* c : Controls()) c->LockLeft = c->LockTop = c->LockRight = c->LockBottom = false;

  StaticText1.SetTextSize(14);
  StaticText1.SetBold(true);
  StaticText1.SetMultiline(true);
  StaticText1.SetTextAlign(fw::TextAlign::Center);
  PushButton1.Default = false;
  PushButton1.Cancel = false;
  PushButton1.Action = [this] { PushButton1_Action(); };
  YesButton.Default = true;
  YesButton.Cancel = false;
  YesButton.Action = [this] { YesButton_Action(); };
  StaticText2.SetTextSize(12);
  StaticText2.SetItalic(true);
  StaticText2.SetMultiline(true);
  StaticText2.SetTextAlign(fw::TextAlign::Center);
  DisclosureTriangle1.SetValue(false);
  DisclosureTriangle1.SetFacing(0);
  DisclosureTriangle1.SetTakesFocus(false);
  DisclosureTriangle1.Action = [this] { DisclosureTriangle1_Action(); };
  StaticText3.SetTextSize(12);
  StaticText3.SetTextAlign(fw::TextAlign::Left);
  StaticText4.SetTextSize(12);
  StaticText4.SetMultiline(true);
  StaticText4.SetTextAlign(fw::TextAlign::Left);
  for (fw::Label* l : {&StaticText1, &StaticText2, &StaticText3, &StaticText4}) {
    l->SetTextFont("System");
    l->SetTextColor(fw::RGB(0, 0, 0));
  }
  SetTabOrder({&PushButton1, &YesButton});
}

NewVersionWindow& NewVersionWindow::Instance() { return fw::ImplicitInstance<NewVersionWindow>::Get(); }
bool NewVersionWindow::Exists() { return fw::ImplicitInstance<NewVersionWindow>::Exists(); }

std::string NewVersionWindow::FilledQuestion(const std::string& question, const std::string& version,
                                             const std::string& name) {
  return ReplaceFirst(ReplaceFirst(question, "????", version), "$$$$", name);
}

// Copies the stretches between the pairs and puts a carriage return for each pair, the same break
// WrappedTextHeight counts: "a::b::c" becomes "a\rb\rc". Text without a pair is returned as it is.
std::string NewVersionWindow::FeatureLines(const std::string& features) {
  std::string out;
  size_t start = 0;
  for (size_t at = features.find("::"); at != std::string::npos; at = features.find("::", start)) {
    out.append(features, start, at - start);
    out += '\r';
    start = at + 2;
  }
  out.append(features, start, std::string::npos);
  return out;
}

void NewVersionWindow::Event_Open() {
  StaticText2.SetText(FilledQuestion(kNewVersionAvail(), Module1::webVersion, Module1::kApplicationName()));
  StaticText4.SetText(FeatureLines(Module1::webFeatures));
  // The open sheet shows every feature: the label and the height grow with its text.
  const int needed = std::max(20, WrappedTextHeight(StaticText4.Text(), StaticText4.Width(), 12));
  StaticText4.SetHeight(needed);
  // Leaves 12 below the label. With its top at 122, a needed height of 80 gives 214, so
  // kOpenHeight's 225 wins; 158 gives 292, which is used.
  openHeight_ = std::max(kOpenHeight, StaticText4.Top() + needed + 12);
  Module1::SetupWindowProps(*this);
}

void NewVersionWindow::DisclosureTriangle1_Action() {
  Instance().SetHeight(DisclosureTriangle1.Value() ? openHeight_ : kClosedHeight);
}

void NewVersionWindow::YesButton_Action() {
  const std::string address = Module1::webaddress;
  // ShowURL is reached only when the address passes IsWebAddress; if either fails, the message
  // appears and the program keeps running.
  if (!VersionThread::IsWebAddress(address) || !fw::ShowURL(address)) {
    // Quitting now would lose the address: the user gets it to open by hand.
    fw::MsgBox("The download page could not be opened. The new version can be found at:\r\r" + address);
    Close();
    return;
  }
  // Hidden rather than closed, so this step does not itself set off Event_Close and a device
  // search while the program is quitting.
  Hide();
  if (auto* app = fw::Application::Instance()) app->Quit(0);
}

void NewVersionWindow::PushButton1_Action() { Close(); }

void NewVersionWindow::Event_Close() {
  // Whatever closed the offer, the check is over.
  if (MainWindow::Exists()) MainWindow::Instance().StartDeviceSearch();
}
