#include "ui/NoiPodFoundWindow.h"

#include <string>

#include "device/MobileDevice.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

NoiPodFoundWindow::NoiPodFoundWindow()
    : StaticText1(*this, 25, 12, 341, 22, "No iPod Found"),
      StaticText2(*this, 25, 40, 341, 39,
                  "To view the contents of an iPod connect your iPod and press Search Again. If no iPod is connected "
                  "then press CANCEL. If cancel is pressed you must press Refresh to search for an iPod again."),
      CancelButton(*this, 191, 93, 69, 20, "Cancel"),
      OKButton(*this, 272, 93, 94, 20, "Search Again"),
      SearchAgainText(*this, 20, 93, 159, 20, "Search Again in ...") {
  SetTitle("No iPod Found");
  SetWidth(389);
  SetHeight(121);
  SetFrame(fw::WindowFrame::MovableModal);
  SetPlacement(fw::WindowPlacement::MainScreen);
  SetCloseBox(false);
  SetResizeable(false);
  SetMaximizeButton(false);
  for (fw::Control* c : {static_cast<fw::Control*>(&StaticText1), static_cast<fw::Control*>(&StaticText2),
                         static_cast<fw::Control*>(&CancelButton), static_cast<fw::Control*>(&OKButton),
                         static_cast<fw::Control*>(&SearchAgainText)}) {
    c->LockLeft = c->LockTop = c->LockRight = c->LockBottom = false;
  }
  StaticText1.SetTextSize(16);
  StaticText1.SetBold(true);
  StaticText1.SetTextAlign(fw::TextAlign::Center);
  StaticText1.SetMultiline(true);
  StaticText1.SetTransparent(false);
  StaticText2.SetTextSize(11);
  StaticText2.SetTextAlign(fw::TextAlign::Center);
  StaticText2.SetMultiline(true);
  StaticText2.SetTransparent(false);
  SearchAgainText.SetTextAlign(fw::TextAlign::Left);
  SearchAgainText.SetTransparent(false);
  CancelButton.Default = false;
  CancelButton.Cancel = false;
  OKButton.Default = true;
  OKButton.Cancel = false;
  CancelButton.Action = [this] { CancelButton_Action(); };
  OKButton.Action = [this] { OKButton_Action(); };
  Timer1.Action = [this] { Timer1_Action(); };
  Timer1.SetPeriod(1000);
  Timer1.SetMode(fw::Timer::ModeMultiple);
}

NoiPodFoundWindow& NoiPodFoundWindow::Instance() {
  // A new window shows at once, as its stored visibility says, without
  // holding up the caller.
  const bool fresh = !Exists();
  NoiPodFoundWindow& w = fw::ImplicitInstance<NoiPodFoundWindow>::Get();
  if (fresh) w.Show();
  return w;
}
bool NoiPodFoundWindow::Exists() { return fw::ImplicitInstance<NoiPodFoundWindow>::Exists(); }

void NoiPodFoundWindow::ShowWhy(const std::string& why) {
  NoiPodFoundWindow& w = Instance();
  w.StaticText1.SetText("No Photos Found");
  w.StaticText2.SetText(why);
  // Room for the reason, up to five lines: the text grows and all below it moves down.
  constexpr int kTextHeight = 65;
  const int grow = kTextHeight - w.StaticText2.Height();
  if (grow <= 0) return;
  w.StaticText2.SetHeight(kTextHeight);
  for (fw::Control* c : {static_cast<fw::Control*>(&w.CancelButton), static_cast<fw::Control*>(&w.OKButton),
                         static_cast<fw::Control*>(&w.SearchAgainText)})
    c->SetTop(c->Top() + grow);
  w.SetHeight(w.Height() + grow);
}

void NoiPodFoundWindow::Timer1_Action() {
  if (SearchCount == 0) {
    Module1::beenSearching = 0;
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeMultiple);
    Close();
    MobileDevice::CopyLibraryAgain();
    return;
  }
  --SearchCount;
  SearchAgainText.SetText("Search Again in ... " + std::to_string(SearchCount) + (SearchCount > 1 ? " secs" : " sec"));
}

void NoiPodFoundWindow::OKButton_Action() {
  CloseNow();
  // For a device that is there but whose photo library did not come, the
  // search alone would find the same missing copy: the library is copied
  // again (and the window shown anew when it still does not come).
  MobileDevice::CopyLibraryAgain();
}

void NoiPodFoundWindow::CloseNow() {
  Module1::beenSearching = 0;
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeMultiple);
  Close();
}

void NoiPodFoundWindow::CancelButton_Action() {
  // The search stays as it was: the window's text says Refresh starts it again.
  Module1::beenSearching = -1;
  Close();
}

void NoiPodFoundWindow::Event_Open() {
  Module1::SetupWindowProps(*this);
  // The iPhone bridge closes it when a device arrives.
  Module1::NoiPodFoundWindowIsOpen = true;
}

void NoiPodFoundWindow::Event_Close() {
  Timer1.SetMode(fw::Timer::ModeOff);
  Module1::NoiPodFoundWindowIsOpen = false;
}
