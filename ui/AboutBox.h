#pragma once
// The About box: icon, name, version, the version's date and the maker's lines. It
// has no buttons; a mouse press, Escape or Return closes it.
#include <string>

#include "framework/widgets/Canvas.h"
#include "framework/core/Date.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/Window.h"

namespace fw {
class Graphics;
}

class AboutBox : public fw::Window {
 public:
  AboutBox();

  // The implicit instance, made on first use; the caller shows it with ShowModal.
  static AboutBox& Instance();
  static bool Exists();

  // The date the box shows as the version's ("Version date: "): the
  // application object's BuildDate, fixed with the version, not the day this
  // copy was built. ui cannot reach the application object, so the program
  // hands it in at start; until then the same fixed date.
  static void SetBuildDate(const fw::Date& d);
  static fw::Date BuildDate();

  // The empty area of the window, under every other control: a press on it
  // is a press on the window.
  fw::Canvas Backdrop;
  // Controls, in creation order.
  fw::Label VersionNumber;
  fw::Label BuildDateStatic;
  fw::Label StaticText4;
  fw::Label StaticText1;
  fw::Label StaticText2;
  fw::Canvas Canvas2;

  void Canvas2_Paint(fw::Graphics& g);
  bool Event_MouseDown(int x, int y);

 protected:
  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;
};
