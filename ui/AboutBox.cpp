/*
 * Builds a fixed-size modal box and closes it on a mouse press or one of two keys. The constructor
 * lays out and styles the controls; Event_Open() fills in the version and date texts, so a date
 * handed to SetBuildDate() has to come before that to show. Presses on the two canvases are routed
 * to the same handler as the window's own.
 */
#include "ui/AboutBox.h"

#include "framework/core/Application.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "ui/PictureResources.h"

namespace {

// 2012-03-29 17:30:24: the date that goes with this version, fixed with
// it; not the day this copy was built.
constexpr double kReleaseBuildSeconds = 3415887024.0;

// A function-local static is made on the first call, so SetBuildDate() works however early it
// runs, and both accessors share the one object.
fw::Date& StoredBuildDate() {
  static fw::Date d(kReleaseBuildSeconds);
  return d;
}

}  // namespace

AboutBox::AboutBox()
    : Backdrop(*this, 0, 0, 309, 475),
      VersionNumber(*this, 37, 187, 219, 16, "Long Version ID String"),
      BuildDateStatic(*this, 37, 204, 219, 16, "Build Date"),
      StaticText4(*this, 43, 220, 219, 16, "\xC2\xA9 2004-2012 Kestrova Software"),
      StaticText1(*this, 15, 139, 270, 43, "Kestrova Photo\xE2\x84\xA2"),
      StaticText2(*this, 18, 236, 276, 16, "https://" + Module1::MakerWebHost() + "/"),
      Canvas2(*this, 90, 12, 128, 128) {
  SetTitle("About Kestrova Photo\xE2\x84\xA2");
  SetFrame(fw::WindowFrame::Modal);
  SetWidth(309);
  SetHeight(475);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(false);
  SetCloseBox(false);
  SetMaximizeButton(false);
  SetPlacement(fw::WindowPlacement::MainScreen);

  for (fw::Control* c : Controls()) c->LockLeft = c->LockTop = c->LockRight = c->LockBottom = false;
  // The common look comes first; the lines after the loop override it for single labels, so they
  // must stay below.
  for (fw::Label* l : {&VersionNumber, &BuildDateStatic, &StaticText4, &StaticText1, &StaticText2}) {
    l->SetTextAlign(fw::TextAlign::Center);
    l->SetTransparent(false);
    l->SetTextColor(fw::RGB(0, 0, 0));
    l->SetTextFont("System");
    l->SetTextSize(12);
  }
  StaticText1.SetTextFont("Palatino");
  StaticText1.SetTextSize(26);
  StaticText1.SetBold(true);
  StaticText1.SetUnderline(true);
  VersionNumber.SetUnderline(true);

  Backdrop.SetTakesFocus(false);
  Backdrop.MouseDown = [this](int x, int y) { return Event_MouseDown(Backdrop.Left() + x, Backdrop.Top() + y); };
  Canvas2.SetTakesFocus(false);
  Canvas2.EraseBackground = true;
  Canvas2.Paint = [this](fw::Graphics& g) { Canvas2_Paint(g); };
  // Turns canvas coordinates into window ones: a press at (5, 5) on Canvas2, placed at (90, 12),
  // is passed on as (95, 17).
  Canvas2.MouseDown = [this](int x, int y) { return Event_MouseDown(Canvas2.Left() + x, Canvas2.Top() + y); };
}

AboutBox& AboutBox::Instance() { return fw::ImplicitInstance<AboutBox>::Get(); }
bool AboutBox::Exists() { return fw::ImplicitInstance<AboutBox>::Exists(); }

void AboutBox::SetBuildDate(const fw::Date& d) { StoredBuildDate() = d; }
fw::Date AboutBox::BuildDate() { return StoredBuildDate(); }

void AboutBox::Event_Open() {
  // Without an application object the label keeps the text from the constructor.
  if (auto* app = fw::Application::Instance()) VersionNumber.SetText(app->LongVersion());
  // Said for what it is: a date alone under the version reads as the build's.
  BuildDateStatic.SetText("Version date: " + BuildDate().AbbreviatedDate());
}

void AboutBox::Canvas2_Paint(fw::Graphics& g) {
  DrawProgramIcon(g);
}

bool AboutBox::Event_MouseDown(int /*x*/, int /*y*/) {
  Close();
  return false;
}

bool AboutBox::Event_KeyDown(const std::string& key) {
  if (key == "\r" || key == "\x1b") {
    Close();
    return true;
  }
  return false;
}
