/*
 * Builds a fixed notice window from a bold heading and a wrapped body text; it binds no handlers
 * and keeps no state beyond its two labels.
 */
#include "ui/ShuffleAttachedWindow.h"

#include <string>

namespace {
// Being a std::string, it lets the literals around it be joined with +, which two plain literals
// do not allow. Two in a row leave a blank line between the paragraphs.
const std::string kCR = "\r";
}

ShuffleAttachedWindow::ShuffleAttachedWindow()
    : StaticText1(*this, 20, 46, 413, 86,
                  "You have attached an iPod Shuffle. If this shuffle is linked to the iTunes on this user account "
                  "Kestrova will not be able to prevent an automatic update if iTunes opens." +
                      kCR + kCR + "iPod Shuffles can not be used with Kestrova Photo as they do not contain Photos."),
      StaticText2(*this, 20, 14, 181, 20, "iPod Shuffle Attached") {
  SetTitle("iPod Shuffle Attached");
  SetWidth(453);
  SetHeight(152);
  SetFrame(fw::WindowFrame::Floating);
  SetPlacement(fw::WindowPlacement::MainScreen);
  SetResizeable(false);
  SetMaximizeButton(false);
  StaticText2.SetTextSize(14);
  StaticText2.SetBold(true);
  StaticText2.SetTextAlign(fw::TextAlign::Left);
  StaticText1.SetTextSize(11);
  StaticText1.SetMultiline(true);
  StaticText1.SetTextAlign(fw::TextAlign::Left);
}

ShuffleAttachedWindow& ShuffleAttachedWindow::Instance() {
  return fw::ImplicitInstance<ShuffleAttachedWindow>::Get();
}

bool ShuffleAttachedWindow::Exists() { return fw::ImplicitInstance<ShuffleAttachedWindow>::Exists(); }
