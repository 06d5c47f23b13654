/*
 * Builds the settings sheet and moves values between Module1's globals and the controls. The
 * constructor lays out, locks and binds the controls with starting values; Event_Open then
 * shortens the window and loads the globals. From there on edits live in the controls alone, until
 * OKButton_Action compares them with the globals, copies them over, has MainWindow write the
 * preferences and, where needed, rebuild its list. Restore Defaults goes straight to MainWindow
 * and Cancel just closes, so neither copies a control's value back.
 */
#include "ui/SettingsWindow.h"

#include <algorithm>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/widgets/MsgBox.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

// Clears the left and top locks and sets the other two as asked, so a control can hold to the
// right or bottom edge without being stretched. With both arguments false it has no lock at all.
void LockTo(fw::Control& c, bool right, bool bottom) {
  c.LockLeft = false;
  c.LockTop = false;
  c.LockRight = right;
  c.LockBottom = bottom;
}

}  // namespace

SettingsWindow::SettingsWindow()
    : GroupBox1(*this, 20, 18, 333, 52, "Internet"),
      AutoCheckVersionCheckbox(*this, 27, 39, 171, 20, "Auto-Check for Updates"),
      OKButton(*this, 284, 500, 69, 20, "OK"),
      DefaultsButton(*this, 18, 500, 120, 20, "Restore Defaults"),
      CancelButton(*this, 192, 500, 69, 20, "Cancel"),
      GroupBox2(*this, 20, 80, 333, 158, "Copy"),
      ChangeCharsForPCCheckbox(*this, 35, 153, 181, 20, "Remove Special Characters"),
      DestPopup(*this, 35, 123, 172, 20),
      StaticText2(*this, 36, 100, 129, 20, "Folder Structure:"),
      CopyOrigCheckbox(*this, 35, 180, 204, 20, "Copy Over Originals"),
      DigiDateCheckbox(*this, 35, 209, 308, 20, "Use Digitized Date instead of Original Date"),
      FindingiPodGroupbox(*this, 20, 428, 333, 52, "Finding iPods"),
      UseOldiPodSearchCheckbox(*this, 27, 450, 171, 20, "Use Old iPod Searching"),
      GroupBox4(*this, 20, 247, 333, 52, "Appearance"),
      LoadThumbnailsCheckbox(*this, 35, 269, 139, 20, "Load iPod Thumbnails"),
      OverRidePhotoNamesCheckbox(*this, 186, 269, 161, 20, "Override photo names"),
      GroupBox5(*this, 18, 310, 333, 52, "JPEG Save Quality"),
      JPEGslider(*this, 35, 337, 255, 16),
      JPEGValueText(*this, 302, 334, 41, 20, "VAL"),
      iTunesGroupbox(*this, 18, 372, 333, 42, "iTunes Integration"),
      DontShowBlockCheckbox(*this, 35, 391, 159, 16, "Don't Show \"Block\" Dialog") {
  SetTitle("Settings");
  SetFrame(fw::WindowFrame::Sheet);
  SetWidth(373);
  SetHeight(540);
  SetMinWidth(64);
  SetMinHeight(64);
  SetPlacement(fw::WindowPlacement::Default);
  SetResizeable(false);
  SetCloseBox(false);
  SetMaximizeButton(false);

  // The sweep has to come first: run later, it would wipe the locks set for the exceptions below.
  // The three buttons hold to the bottom right corner and two group boxes to the bottom edge,
  // which Event_Open counts on when it shortens the window.
  for (fw::Control* c : Controls()) LockTo(*c, false, false);
  for (fw::PushButton* b : {&OKButton, &DefaultsButton, &CancelButton}) LockTo(*b, true, true);
  LockTo(FindingiPodGroupbox, false, true);
  LockTo(iTunesGroupbox, false, true);

  AutoCheckVersionCheckbox.SetParentControl(&GroupBox1);
  // The casts give the braced list one element type. Pointers to check boxes, a popup and a label
  // do not deduce to a common type, so the loop would not compile without them.
  for (fw::Control* c : {static_cast<fw::Control*>(&ChangeCharsForPCCheckbox), static_cast<fw::Control*>(&DestPopup),
                         static_cast<fw::Control*>(&StaticText2), static_cast<fw::Control*>(&CopyOrigCheckbox),
                         static_cast<fw::Control*>(&DigiDateCheckbox)})
    c->SetParentControl(&GroupBox2);
  UseOldiPodSearchCheckbox.SetParentControl(&FindingiPodGroupbox);
  LoadThumbnailsCheckbox.SetParentControl(&GroupBox4);
  OverRidePhotoNamesCheckbox.SetParentControl(&GroupBox4);
  JPEGslider.SetParentControl(&GroupBox5);
  JPEGValueText.SetParentControl(&GroupBox5);
  DontShowBlockCheckbox.SetParentControl(&iTunesGroupbox);

  for (fw::GroupBox* g : {&GroupBox1, &GroupBox2, &FindingiPodGroupbox, &GroupBox4, &GroupBox5, &iTunesGroupbox})
    g->SetTextSize(11);
  for (fw::Label* l : {&StaticText2, &JPEGValueText}) {
    l->SetTextSize(11);
    l->SetTextColor(fw::RGB(0, 0, 0));
  }
  StaticText2.SetTextAlign(fw::TextAlign::Left);
  JPEGValueText.SetTextAlign(fw::TextAlign::Center);

  OKButton.Default = true;
  OKButton.Cancel = false;
  DefaultsButton.Default = false;
  DefaultsButton.Cancel = false;
  CancelButton.Default = false;
  CancelButton.Cancel = false;

  // The row number is the stored setting: 0 for "None", 1 for "Album". OKButton_Action saves
  // ListIndex() as it is, so reordering the rows would change what saved preferences mean, and a
  // third row would also need a higher upper limit in Event_Open's clamp.
  DestPopup.AddRow("None");
  DestPopup.AddRow("Album");
  DestPopup.SetListIndex(0);

  AutoCheckVersionCheckbox.SetHelpTag("Allows Kestrova Photo to check the Internet for program updates.");
  DefaultsButton.SetHelpTag("Restores all program settings to their defaults.");
  CancelButton.SetHelpTag("Exits without making changes");
  ChangeCharsForPCCheckbox.SetHelpTag(
      "This option will remove characters that can not be used on MS Windows formatted harddrives and replace them "
      "with a underscore. ");
  DestPopup.SetHelpTag("This specifies what folders will be created when using the Copy function.");
  CopyOrigCheckbox.SetHelpTag(
      "This option will re-copy the photo if a file with the same name already exists in the same folder. If this "
      "option is turned off, photos with the same name will not be copied again if they already exist. ");
  DigiDateCheckbox.SetHelpTag(
      "This option will will set the creation date of the photo when copied to the digitized date rather than the "
      "original date.");
  UseOldiPodSearchCheckbox.SetHelpTag(
      "If you have a problem in finding your iPod try switching this option on to use the old iPod searching code "
      "form version 1.");
  LoadThumbnailsCheckbox.SetHelpTag(
      "If this option is checked Kestrova Photo will load thumbnails for all the photos on your iPod. Turning off "
      "this option can speed up database reading of large photo libraries and also reduce memory requirements.");
  OverRidePhotoNamesCheckbox.SetHelpTag(
      "If this option is checked Kestrova Photo will ignore the photo names and use the image numbering stored on "
      "the iPod. This option will insure all images get transfered even if they have the same name.");
  JPEGslider.SetHelpTag(
      "This value determines the quality of JPEG images saved. It does not change Full Resolution images, which are "
      "copied as they are and never recompressed.");
  DontShowBlockCheckbox.SetHelpTag("This option will dismiss the notice that Kestrova Photo is blocking iTunes.");

  // The stored value goes in before the handler is bound, so making the
  // slider does not fill the label.
  JPEGslider.SetMinimum(10);
  JPEGslider.SetMaximum(100);
  // This 10 is only a starting value at the low end of the range; Event_Open puts in the quality
  // held by Module1.
  JPEGslider.SetValue(10);
  JPEGslider.SetLineStep(1);
  JPEGslider.SetPageStep(20);
  JPEGslider.SetLiveScroll(true);

  // Follows the creation order with the labels and group boxes left out. A new control that takes
  // input needs a place here as well.
  SetTabOrder({&AutoCheckVersionCheckbox, &OKButton, &DefaultsButton, &CancelButton, &ChangeCharsForPCCheckbox,
               &DestPopup, &CopyOrigCheckbox, &DigiDateCheckbox, &UseOldiPodSearchCheckbox, &LoadThumbnailsCheckbox,
               &OverRidePhotoNamesCheckbox, &JPEGslider, &DontShowBlockCheckbox});

  OKButton.Action = [this] { OKButton_Action(); };
  DefaultsButton.Action = [this] { DefaultsButton_Action(); };
  CancelButton.Action = [this] { CancelButton_Action(); };
  JPEGslider.ValueChanged = [this] { JPEGslider_ValueChanged(); };
}

SettingsWindow& SettingsWindow::Instance() { return fw::ImplicitInstance<SettingsWindow>::Get(); }
bool SettingsWindow::Exists() { return fw::ImplicitInstance<SettingsWindow>::Exists(); }

// Runs once the controls exist, and does the layout before the values. The iTunes box has top 372
// and height 42, so the window goes from 540 to 414, which is 126 less. A button with top 500
// moves up by the same 126 to 374 and keeps its 20 pixels to the bottom edge. The iTunes box is
// bottom-locked too and moves to 246, so running this twice would cut the window again.
void SettingsWindow::Event_Open() {
  // The window ends at the bottom of the iTunes box; the buttons and the
  // bottom-locked boxes follow the new bottom edge.
  SetHeight(iTunesGroupbox.Top() + iTunesGroupbox.Height());

  // Each box and its check box are hidden by calls of their own. The hidden check boxes are still
  // loaded below, because OK copies them back without asking whether they were shown; left out
  // here, they would overwrite the setting with their starting state.
  iTunesGroupbox.SetVisible(false);
  DontShowBlockCheckbox.SetVisible(false);
  FindingiPodGroupbox.SetVisible(false);
  UseOldiPodSearchCheckbox.SetVisible(false);

  // The values come from the globals in memory, not from the preferences file, so the sheet shows
  // what the program is using now.
  CopyOrigCheckbox.SetValue(Module1::CopyOverOrig);
  AutoCheckVersionCheckbox.SetValue(Module1::AutoCheckVersion);
  // A damaged preferences file may hold anything: show the nearest choice
  // rather than no row, and a quality the slider can hold.
  DestPopup.SetListIndex(std::clamp<int32_t>(Module1::CopyDestFolderType, 0, 1));
  ChangeCharsForPCCheckbox.SetValue(Module1::ChangeCharsForPC);
  UseOldiPodSearchCheckbox.SetValue(Module1::UseOldiPodSearch);
  LoadThumbnailsCheckbox.SetValue(Module1::loadThumbnails);
  JPEGslider.SetValue(Module1::jpegQualityValue);
  DontShowBlockCheckbox.SetValue(Module1::DontShowBlockDialog);
  OverRidePhotoNamesCheckbox.SetValue(Module1::overrideiPhotoNames);
  DigiDateCheckbox.SetValue(Module1::useDigiDate);
  // A stored 10 is no change for the slider, so the label is filled here too.
  JPEGslider_ValueChanged();
}

// Writes the slider's whole number with a percent sign, so 75 shows as "75%". The slider's handler
// and Event_Open both come through here, which keeps the label's format in one place.
void SettingsWindow::JPEGslider_ValueChanged() { JPEGValueText.SetText(std::to_string(JPEGslider.Value()) + "%"); }

// Works in a fixed order: compare with the old globals, overwrite them, save, then rebuild. Both
// comparisons need the old values, so they can't move below the assignments.
void SettingsWindow::OKButton_Action() {
  try {
    // Checks for updates only when the box goes from off to on. If it was on already, pressing OK
    // starts no new check.
    if (AutoCheckVersionCheckbox.Value() && !Module1::AutoCheckVersion) MainWindow::Instance().CheckVersion();

    // Only these two settings call for a new list. The answer is kept in a local because after the
    // assignments below the controls and globals agree, and the test would always be false.
    const bool rebuild = OverRidePhotoNamesCheckbox.Value() != Module1::overrideiPhotoNames ||
                         LoadThumbnailsCheckbox.Value() != Module1::loadThumbnails;

    Module1::overrideiPhotoNames = OverRidePhotoNamesCheckbox.Value();
    Module1::CopyOverOrig = CopyOrigCheckbox.Value();
    Module1::AutoCheckVersion = AutoCheckVersionCheckbox.Value();
    // Event_Open clamped the index it showed, so OK also replaces an out-of-range setting: a
    // stored 7 was shown as row 1 and is saved as 1.
    Module1::CopyDestFolderType = DestPopup.ListIndex();
    Module1::ChangeCharsForPC = ChangeCharsForPCCheckbox.Value();
    Module1::UseOldiPodSearch = UseOldiPodSearchCheckbox.Value();
    Module1::loadThumbnails = LoadThumbnailsCheckbox.Value();
    Module1::jpegQualityValue = JPEGslider.Value();
    Module1::DontShowBlockDialog = DontShowBlockCheckbox.Value();
    Module1::useDigiDate = DigiDateCheckbox.Value();

    // WritePrefs gets no values passed to it, so the globals must all be assigned before this
    // call.
    MainWindow::Instance().WritePrefs();

    if (rebuild) {
      // Hidden first, so a modal caller goes on before the load starts.
      Hide();
      MainWindow::Instance().BuildNewList();
    }
    Close();
  } catch (const fw::NilObjectException&) {
    // The globals assigned before the exception keep their new values, since nothing here rolls
    // them back.
    fw::MsgBox("NilObject in SettingsOK");
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in SettingsOK");
  }
}

void SettingsWindow::DefaultsButton_Action() {
  // The defaults take effect at the next check and the next load: no check
  // and no rebuild from here.
  MainWindow::Instance().RestoreDefaults();
  // Closes without going through OKButton_Action, which would copy the old values still in the
  // controls over the restored defaults.
  Close();
}

// There is nothing to undo: until OK is pressed, edits have changed the controls only.
void SettingsWindow::CancelButton_Action() { Close(); }
