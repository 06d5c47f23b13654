/*
 * Builds the main window: the constructor places the controls, sets how they follow a resize, and
 * joins their events to handlers of MainWindow that live in the other MainWindow sources. Settings
 * come before bindings, and the window is announced to the device side only when both are done.
 * From then on the device search can fill the volume menu through the DeviceMenu interface, until
 * the destructor withdraws it. Painters report failures through a timer set up here, so that no
 * message box opens inside a paint.
 */
#include "ui/MainWindow.h"

#include "framework/core/Application.h"
#include "framework/paint/Color.h"
#include "framework/widgets/MsgBox.h"
#include "library/Module1.h"
#include "ui/DeviceWindowsOfUI.h"
#include "ui/MenuBar1.h"
#include "ui/PictureResources.h"

namespace {

// The flags go left, top, right, bottom. Locking two opposite edges makes a control stretch with
// the window; locking right and bottom alone makes it travel with that corner.
void Lock(fw::Control& c, bool l, bool t, bool r, bool b) {
  c.LockLeft = l;
  c.LockTop = t;
  c.LockRight = r;
  c.LockBottom = b;
}

// A label in the main window's style: black, one line, not selectable.
void Dress(fw::Label& l, fw::TextAlign align, const std::string& font, int size, bool transparent) {
  l.SetTextAlign(align);
  l.SetTextFont(font);
  // A size of 0 leaves the label's text size as it was; the two labels in the "System" font rely
  // on this.
  if (size > 0) l.SetTextSize(size);
  l.SetTextColor(fw::RGB(0, 0, 0));
  l.SetTransparent(transparent);
}

}  // namespace

// The numbers are left, top, width and height, and neighbours meet exactly: the thumbnail column
// ends at 133 + 101 = 234, where ScrollBar1 starts, and the bar ends at 234 + 16 = 250, where the
// preview starts. Members are built in the order the class declares them, whatever the order here,
// so a new control has to go in the same place in both.
MainWindow::MainWindow()
    : PreviewCanvas(*this, 250, 89, 439, 320),
      AlbumCanvas(*this, 133, 123, 101, 286),
      ScrollBar1(*this, 234, 89, 16, 320),
      PreviewSizePopup(*this, 250, 437, 143, 20),
      ScaleToFitCheckbox(*this, 250, 466, 152, 20, "Scale Preview to Fit", true),
      AlbumControlCanvas(*this, 133, 89, 101, 34),
      LastPageButton(*this, 138, 98, 16, 16),
      PageStatic(*this, 157, 108, 53, 11, "0 of 0"),
      StaticText3(*this, 157, 93, 53, 15, "Page"),
      NextPageButton(*this, 214, 98, 16, 16),
      VolumePopup(*this, 8, 62, 190, 20),
      AlbumListCanvas(*this, 0, 106, 133, 303),
      ScrollBar2(*this, -58, 108, 16, 320),
      AlbumListHeaderCanvas(*this, 0, 89, 133, 17),
      PhotoInfoCanvas(*this, 10, 417, 224, 73),
      PreviewSizeStatic(*this, 253, 415, 100, 20, "Preview Size:"),
      ConnectionStatic(*this, 210, 62, 459, 20, "No iPod found"),
      NextPreviewButton(*this, 615, 429, 45, 45),
      LastPreviewButton(*this, 569, 429, 45, 45),
      QuickSaveButton(*this, 499, 429, 68, 45),
      RefreshButton(*this, 10, 5, 45, 45),
      CopyButton(*this, 60, 5, 45, 45),
      SettingsButton(*this, 110, 5, 45, 45),
      EjectButton(*this, 160, 5, 45, 45) {
  // The window's own settings; its menu bar is the application's.
  SetTitle("Kestrova Photo");
  // 250 + 439 = 689, so the preview ends at the window's right edge. The minimum width is the same
  // figure: the window can grow wider than this layout but not narrower, while its height may
  // shrink to 300.
  SetWidth(689);
  SetHeight(500);
  SetMinWidth(689);
  SetMinHeight(300);
  SetFrame(fw::WindowFrame::Document);
  SetResizeable(true);
  SetMaximizeButton(true);

  // --- Controls: geometry, locks, parents and settings, in creation order ---
  Lock(PreviewCanvas, true, true, true, true);
  PreviewCanvas.EraseBackground = false;

  Lock(AlbumCanvas, false, true, false, true);
  AlbumCanvas.EraseBackground = false;

  // The range of 0 to 100 is only a start value. ValueChanged is bound further down, so setting
  // the bar up here runs none of this window's handlers.
  Lock(ScrollBar1, false, true, false, true);
  ScrollBar1.SetMinimum(0);
  ScrollBar1.SetMaximum(100);
  ScrollBar1.SetValue(0);
  ScrollBar1.SetLineStep(70);
  ScrollBar1.SetPageStep(100);
  ScrollBar1.SetLiveScroll(true);

  Lock(PreviewSizePopup, false, false, false, true);
  Lock(ScaleToFitCheckbox, false, false, false, true);

  // Periods are in milliseconds: this timer repeats four times a second.
  ButtonTimer.SetPeriod(250);
  ButtonTimer.SetMode(fw::Timer::ModeMultiple);

  Lock(AlbumControlCanvas, false, false, false, false);
  AlbumControlCanvas.EraseBackground = true;
  // The casts give the braced list one element type; without them labels and buttons would not
  // deduce to a common pointer.
  for (fw::Control* c : {static_cast<fw::Control*>(&LastPageButton), static_cast<fw::Control*>(&PageStatic),
                         static_cast<fw::Control*>(&StaticText3), static_cast<fw::Control*>(&NextPageButton)}) {
    Lock(*c, false, false, false, false);
    c->SetParentControl(&AlbumControlCanvas);
  }
  Dress(PageStatic, fw::TextAlign::Center, "arial", 12, true);
  Dress(StaticText3, fw::TextAlign::Center, "arial", 12, true);

  Lock(VolumePopup, false, false, false, false);
  // Off until StartDeviceSearch switches it on, which happens when the update check has ended.
  FindiPodTimer.SetPeriod(1000);
  FindiPodTimer.SetMode(fw::Timer::ModeOff);

  Lock(AlbumListCanvas, false, true, false, true);
  // The list's painter fills its whole area with white first, so an erase before it would only add
  // flicker.
  AlbumListCanvas.EraseBackground = false;

  Lock(ScrollBar2, false, true, false, true);
  // Starts hidden and outside the window (-58 + 16 is still left of 0). AlbumListCanvas_Paint
  // moves it beside the list and shows it when the rows do not fit.
  ScrollBar2.SetVisible(false);
  ScrollBar2.SetMinimum(0);
  ScrollBar2.SetMaximum(100);
  ScrollBar2.SetValue(0);
  // One line step equals the 20 pixel row pitch in MainWindow_AlbumList.cpp, so a wheel delta of 1
  // moves the list by one row. Change both together.
  ScrollBar2.SetLineStep(20);
  ScrollBar2.SetPageStep(100);
  ScrollBar2.SetLiveScroll(true);

  Lock(AlbumListHeaderCanvas, false, false, false, false);
  AlbumListHeaderCanvas.EraseBackground = false;

  Lock(PhotoInfoCanvas, false, false, false, true);
  PhotoInfoCanvas.EraseBackground = true;

  Lock(PreviewSizeStatic, false, false, false, true);
  Dress(PreviewSizeStatic, fw::TextAlign::Left, "System", 0, false);
  Lock(ConnectionStatic, false, false, false, false);
  Dress(ConnectionStatic, fw::TextAlign::Left, "System", 0, false);

  struct PhotoButton {
    ButtonCanvas& button;
    const char* tip;
  };
  // These three follow the window's bottom right corner, below the preview that stretches with it.
  for (const PhotoButton& b : {PhotoButton{NextPreviewButton, "Next photo"}, PhotoButton{LastPreviewButton, "Last photo"},
                               PhotoButton{QuickSaveButton, "Save the picture previewed above"}}) {
    Lock(b.button, false, false, true, true);
    b.button.SetHelpTag(b.tip);
    b.button.buttonText = "";
  }

  struct ToolbarButton {
    // A reference, so that the loop sets up the window's own button and not a copy.
    ButtonCanvas& button;
    fw::Ref<fw::Picture> icon;
    const char* text;
    const char* tip;
  };
  for (const ToolbarButton& b :
       {ToolbarButton{RefreshButton, RefreshButtonPNG(), "Refresh", "Refresh iPod photo listing"},
        ToolbarButton{CopyButton, CopyButtonPNG(), "Copy", "Copy selected photos from iPod to computer"},
        ToolbarButton{SettingsButton, SettingButtonPNG(), "Settings", "Show the Settings Panel"},
        ToolbarButton{EjectButton, EjectButtonPNG(), "Eject", "Eject/Unmount the current iPod"}}) {
    Lock(b.button, false, false, false, false);
    b.button.iconNormal = b.icon;
    b.button.buttonText = b.text;
    b.button.SetHelpTag(b.tip);
  }

  SetTabOrder({&ScrollBar1, &PreviewSizePopup, &ScaleToFitCheckbox, &VolumePopup, &ScrollBar2});

  // --- Event bindings ---
  PreviewCanvas.Paint = [this](fw::Graphics& g) { PreviewCanvas_Paint(g); };
  // The handlers capture a bare this. The controls are members of the window, so none of them
  // outlives it.
  PreviewCanvas.MouseDrag = [this](int x, int y) { PreviewCanvas_MouseDrag(x, y); };
  PreviewCanvas.MouseUp = [this](int x, int y) { PreviewCanvas_MouseUp(x, y); };
  PreviewCanvas.MouseDown = [this](int x, int y) { return PreviewCanvas_MouseDown(x, y); };
  PreviewCanvas.MouseMove = [this](int x, int y) { PreviewCanvas_MouseMove(x, y); };
  PreviewCanvas.MouseExit = [this] { PreviewCanvas_MouseExit(); };
  PreviewCanvas.MouseEnter = [this] { PreviewCanvas_MouseEnter(); };

  // This is the Paint that DoubleBufferCanvas declares, which hides the framework's. The canvas
  // keeps the framework's one for itself and calls this with either the control's graphics or the
  // back buffer's; binding the base member instead would bypass that choice.
  AlbumCanvas.Paint = [this](fw::Graphics& g) { AlbumCanvas_Paint(g); };
  AlbumCanvas.MouseDown = [this](int x, int y) { return AlbumCanvas_MouseDown(x, y); };
  AlbumCanvas.MouseUp = [this](int x, int y) { AlbumCanvas_MouseUp(x, y); };
  AlbumCanvas.MouseWheel = [this](int x, int y, int dx, int dy) { return AlbumCanvas_MouseWheel(x, y, dx, dy); };

  ScrollBar1.ValueChanged = [this] { ScrollBar1_ValueChanged(); };
  PreviewSizePopup.Change = [this] { PreviewSizePopup_Change(); };
  ScaleToFitCheckbox.Action = [this] { ScaleToFitCheckbox_Action(); };
  ButtonTimer.Action = [this] { ButtonTimer_Action(); };
  AlbumControlCanvas.Paint = [this](fw::Graphics& g) { AlbumControlCanvas_Paint(g); };
  LastPageButton.Action = [this] { LastPageButton_Action(); };
  LastPageButton.Open = [this] { LastPageButton_Open(); };
  NextPageButton.Action = [this] { NextPageButton_Action(); };
  NextPageButton.Open = [this] { NextPageButton_Open(); };
  VolumePopup.Change = [this] { VolumePopup_Change(); };
  FindiPodTimer.Action = [this] { FindiPodTimer_Action(); };

  AlbumListCanvas.Paint = [this](fw::Graphics& g) { AlbumListCanvas_Paint(g); };
  AlbumListCanvas.MouseDown = [this](int x, int y) { return AlbumListCanvas_MouseDown(x, y); };
  AlbumListCanvas.MouseUp = [this](int x, int y) { AlbumListCanvas_MouseUp(x, y); };
  AlbumListCanvas.MouseMove = [this](int x, int y) { AlbumListCanvas_MouseMove(x, y); };
  AlbumListCanvas.MouseExit = [this] { AlbumListCanvas_MouseExit(); };
  AlbumListCanvas.MouseWheel = [this](int x, int y, int dx, int dy) {
    return AlbumListCanvas_MouseWheel(x, y, dx, dy);
  };
  AlbumListCanvas.MouseDrag = [this](int x, int y) { AlbumListCanvas_MouseDrag(x, y); };

  // The wheel handler only sets the bar's value; the rows move through this event. With 31 albums
  // the painted list height is 20 * 32 = 640, so a list 303 high gives a maximum of 337, and a
  // value of 40 sets scrollPosition2 to -40.
  ScrollBar2.ValueChanged = [this] { ScrollBar2_ValueChanged(); };
  // Claims the press only while the pointer is in the resize zone, so that the drag goes to the
  // splitter; any other press scrolls.
  ScrollBar2.MouseDown = [this](int x, int y) { return ScrollBar2_MouseDown(x, y); };
  ScrollBar2.MouseMove = [this](int x, int y) { ScrollBar2_MouseMove(x, y); };
  ScrollBar2.MouseExit = [this] { ScrollBar2_MouseExit(); };
  ScrollBar2.MouseDrag = [this](int x, int y) { ScrollBar2_MouseDrag(x, y); };

  AlbumListHeaderCanvas.Paint = [this](fw::Graphics& g) { AlbumListHeaderCanvas_Paint(g); };
  // The header, the list and ScrollBar2 share okToSizeListCanvas: a move sets it, a drag obeys it,
  // leaving clears it. In a header 133 wide the zone is x from 124 to 132.
  AlbumListHeaderCanvas.MouseMove = [this](int x, int y) { AlbumListHeaderCanvas_MouseMove(x, y); };
  AlbumListHeaderCanvas.MouseDown = [this](int x, int y) { return AlbumListHeaderCanvas_MouseDown(x, y); };
  AlbumListHeaderCanvas.MouseExit = [this] { AlbumListHeaderCanvas_MouseExit(); };
  AlbumListHeaderCanvas.MouseDrag = [this](int x, int y) { AlbumListHeaderCanvas_MouseDrag(x, y); };

  PhotoInfoCanvas.Paint = [this](fw::Graphics& g) { PhotoInfoCanvas_Paint(g); };

  NextPreviewButton.Open = [this] { NextPreviewButton_Open(); };
  NextPreviewButton.Action = [this] { NextPreviewButton_Action(); };
  LastPreviewButton.Open = [this] { LastPreviewButton_Open(); };
  LastPreviewButton.Action = [this] { LastPreviewButton_Action(); };
  QuickSaveButton.Open = [this] { QuickSaveButton_Open(); };
  QuickSaveButton.Action = [this] { QuickSaveButton_Action(); };

  TCPSocket1.Error = [this](int code) { TCPSocket1_Error(code); };
  TCPSocket1.Connected = [this] { TCPSocket1_Connected(); };
  TCPSocket1.DownloadComplete = [this](const std::string& address, int status,
                                       const std::map<std::string, std::string>& headers,
                                       const fw::FolderItem& file) {
    TCPSocket1_DownloadComplete(address, status, headers, file);
  };

  RefreshButton.Action = [this] { RefreshButton_Action(); };
  CopyButton.Action = [this] { CopyButton_Action(); };
  SettingsButton.Action = [this] { SettingsButton_Action(); };
  EjectButton.Action = [this] { EjectButton_Action(); };

  paintMessageTimer_.SetPeriod(0);
  paintMessageTimer_.Action = [this] {
    std::string text;
    // Emptied before the box opens: MsgBox runs a nested loop in which another paint may fail and
    // store a new text, and clearing afterwards would lose it.
    text.swap(pendingPaintMessage_);
    if (!text.empty()) fw::MsgBox(text);
  };

  previewRetryTimer_.SetPeriod(50);
  // Reads the current preview when the timer fires, so a retry fetches the photo chosen by then,
  // not the one first asked for.
  previewRetryTimer_.Action = [this] { DrawPreview(Module1::currentPreview); };

  AddMenuHandlers();
  // Kept after the bindings, because the device side may fill VolumePopup through this pointer
  // once it has it.
  DeviceMenu::Register(this);
  DeviceWindowsOfUI::Install();
}

// The destructor's body runs before the members are destroyed, so the device side lets go of the
// window while VolumePopup still exists.
MainWindow::~MainWindow() { DeviceMenu::Unregister(this); }

MainWindow& MainWindow::Instance() { return fw::ImplicitInstance<MainWindow>::Get(); }
// Ask this first where a window must not be opened as a side effect, since Instance() makes one.
bool MainWindow::Exists() { return fw::ImplicitInstance<MainWindow>::Exists(); }

void MainWindow::ReportPaintFailure(const std::string& text, bool& shownFlag) {
  // A message box inside a paint would run a nested loop that paints again.
  if (shownFlag) return;
  // Set as soon as the message is queued, so a control that fails on every repaint queues one box,
  // not a stream of them. The flag is the calling painter's own.
  shownFlag = true;
  pendingPaintMessage_ = text;
  paintMessageTimer_.SetMode(fw::Timer::ModeSingle);
}
