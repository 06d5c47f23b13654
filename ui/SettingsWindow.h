#pragma once
// The settings sheet: ten of Module1's settings, copied into the controls as
// the sheet opens and back into the globals by OK. Two of them sit in group
// boxes that are hidden and cut off at open, so OK writes them back as read.
#include "framework/widgets/CheckBox.h"
#include "framework/widgets/GroupBox.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/Window.h"

class SettingsWindow : public fw::Window {
 public:
  SettingsWindow();

  // The implicit instance, made (and loaded from the globals) on first use;
  // the caller shows it.
  static SettingsWindow& Instance();
  static bool Exists();

  // Controls, in creation order.
  fw::GroupBox GroupBox1;
  fw::CheckBox AutoCheckVersionCheckbox;
  fw::PushButton OKButton;
  fw::PushButton DefaultsButton;
  fw::PushButton CancelButton;
  fw::GroupBox GroupBox2;
  fw::CheckBox ChangeCharsForPCCheckbox;
  fw::PopupMenu DestPopup;
  fw::Label StaticText2;
  fw::CheckBox CopyOrigCheckbox;
  fw::CheckBox DigiDateCheckbox;
  fw::GroupBox FindingiPodGroupbox;
  fw::CheckBox UseOldiPodSearchCheckbox;
  fw::GroupBox GroupBox4;
  fw::CheckBox LoadThumbnailsCheckbox;
  fw::CheckBox OverRidePhotoNamesCheckbox;
  fw::GroupBox GroupBox5;
  fw::Slider JPEGslider;
  fw::Label JPEGValueText;
  fw::GroupBox iTunesGroupbox;
  fw::CheckBox DontShowBlockCheckbox;

  void OKButton_Action();
  void DefaultsButton_Action();
  void CancelButton_Action();
  void JPEGslider_ValueChanged();

 protected:
  void Event_Open() override;
};
