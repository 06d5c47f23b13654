#pragma once
// The "Instructions & Troubleshooting" window: the program's ReadMe, rendered
// from its RTF under a bold warning, with OK and "Open ReadMe", which hands
// the file to the desktop's RTF application.
#include "framework/widgets/Canvas.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/Label.h"
#include "framework/core/Object.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"
#include "rtf/RtfEditField.h"

class TroubleshootingWindow : public fw::Window {
 public:
  TroubleshootingWindow();

  // The implicit instance, made and opened (the ReadMe read) on first use.
  static TroubleshootingWindow& Instance();
  static bool Exists();

  // Controls, in creation order. The group box is drawn by its canvas; the
  // field and the two upper labels sit inside it.
  fw::Canvas GroupBox1;
  RtfEditField outfield;
  fw::Label StaticText1;
  fw::Label StaticText2;
  fw::PushButton PushButton1;
  fw::Label StaticText3;
  fw::PushButton OpenReadmeButton;

  void PushButton1_Action();
  void OpenReadmeButton_Action();
  // Reads f into outfield, with the wait cursor up meanwhile.
  void parseRTF(const fw::FolderItem& f);

  // The ReadMe found when the window opened; nil when there is none.
  fw::Ref<fw::FolderItem> readMef;

  // The ReadMe to show: "ReadMe.rtf" beside the program, else in its
  // resources folder; only a regular file, not a link, counts. nil when neither is.
  static fw::Ref<fw::FolderItem> FindReadMe();
  // A regular file, not a link, whose name ends in ".rtf": a link planted
  // beside the program could point anywhere.
  static bool UsableReadMe(const fw::Ref<fw::FolderItem>& f);

 protected:
  void Event_Open() override;
  // The field sits inside the group box, which moves it but does not size
  // it: it keeps its margins to the box's right and bottom edges here.
  void Event_Resized() override;
};
