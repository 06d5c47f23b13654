#include "ui/MainWindow.h"

#include "framework/Application.h"
#include "framework/Thread.h"
#include "library/Module1.h"

MainWindow::MainWindow()
    : PreviewCanvas(*this, 250, 89, 439, 320),
      AlbumCanvas(*this, 133, 123, 101, 286),
      ScrollBar1(*this, 234, 89, 16, 320),
      PreviewSizePopup(*this, 250, 437, 143, 20),
      ScaleToFitCheckbox(*this, 250, 466, 152, 20, "Scale Preview to Fit", true),
      AlbumControlCanvas(*this, 133, 89, 101, 34),
      PageStatic(*this, 157, 108, 53, 11, "0 of 0"),
      VolumePopup(*this, 8, 62, 190, 20),
      AlbumListCanvas(*this, 0, 106, 133, 303),
      ScrollBar2(*this, -58, 108, 16, 320),
      AlbumListHeaderCanvas(*this, 0, 89, 133, 17),
      PhotoInfoCanvas(*this, 10, 417, 224, 73),
      ConnectionStatic(*this, 210, 62, 459, 20, "No iPod found") {
  SetTitle("Kestrova Photo");
  SetWidth(689);
  SetHeight(500);
  SetMinWidth(689);
  SetMinHeight(300);
  SetFrame(fw::WindowFrame::Document);
  SetResizeable(true);
  SetMaximizeButton(true);

  auto lock = [](fw::Control& c, bool l, bool t, bool r, bool b) {
    c.LockLeft = l;
    c.LockTop = t;
    c.LockRight = r;
    c.LockBottom = b;
  };
  lock(PreviewCanvas, true, true, true, true);
  lock(AlbumCanvas, false, true, false, true);
  lock(ScrollBar1, false, true, false, true);
  lock(PreviewSizePopup, false, false, false, true);
  lock(ScaleToFitCheckbox, false, false, false, true);
  lock(AlbumControlCanvas, false, false, false, false);
  lock(PageStatic, false, false, false, false);
  lock(VolumePopup, false, false, false, false);
  lock(AlbumListCanvas, false, true, false, true);
  lock(ScrollBar2, false, true, false, true);
  lock(AlbumListHeaderCanvas, false, false, false, false);
  lock(PhotoInfoCanvas, false, false, false, true);
  lock(ConnectionStatic, false, false, false, false);

  ScrollBar1.SetLineStep(70);
  ScrollBar1.SetPageStep(100);
  ScrollBar2.SetVisible(false);
  ScrollBar2.SetLineStep(20);
  ScrollBar2.SetPageStep(100);
  FindiPodTimer.SetPeriod(1000);
  FindiPodTimer.SetMode(fw::Timer::ModeOff);
  PageStatic.SetTextAlign(fw::TextAlign::Center);
  PageStatic.SetTextSize(12);
  ScaleToFitCheckbox.Action = [this] {
    ScalePreviewToFit = ScaleToFitCheckbox.Value();
    PreviewCanvas.Refresh();
  };
}

MainWindow::~MainWindow() = default;

MainWindow& MainWindow::Instance() { return fw::ImplicitInstance<MainWindow>::Get(); }
bool MainWindow::Exists() { return fw::ImplicitInstance<MainWindow>::Exists(); }

void MainWindow::Event_Open() {
  // Defaults first; the preferences file may then overwrite them.
  Module1::winColorRed = 128;
  Module1::winColorGreen = 128;
  Module1::winColorBlue = 255;
  Module1::thumbSpacing = 60;
  Module1::thumbSpacingHeader = 15;
  Module1::thumbXoffest = 30;
  Module1::checkboxSpacing = 20;
  Module1::currentPage = 1;
  Module1::maxThumbsPage = 500;
  ScalePreviewToFit = true;
  Module1::DisplayAlbumPhotoCounts = true;
  Module1::CopyOverOrig = true;
  Module1::AutoCheckVersion = true;
  Module1::loadThumbnails = true;
  Module1::ChangeCharsForPC = true;
  Module1::jpegQualityValue = 80;
  Module1::CopyDestFolderType = 1;
  ReadPrefs();
}

void MainWindow::Event_Close() {
  WritePrefs();
  if (auto* app = fw::Application::Instance()) app->Quit(0);
}

void MainWindow::Event_Resized() {
  // A resize right after a zoom is the zoom's own; any other ends the zoomed state.
  if (justMaximised)
    justMaximised = false;
  else
    isMaximised = false;
}

void MainWindow::Event_Maximize() {
  isMaximised = true;
  justMaximised = true;
}

void MainWindow::MoveWindowControls(int32_t width) {
  int32_t w = width < 100 ? 100 : (width > 400 ? 400 : width);
  AlbumListCanvas.SetWidth(ScrollBar2.Visible() ? w - ScrollBar2.Width() : w);
  AlbumListHeaderCanvas.SetWidth(w);
  ScrollBar2.SetLeft(w - ScrollBar2.Width());
  AlbumCanvas.SetLeft(w);
  // The page strip's controls are the window's own, not the strip's children:
  // move them with it so they keep their place inside it.
  int32_t shift = w - AlbumControlCanvas.Left();
  AlbumControlCanvas.SetLeft(w);
  PageStatic.SetLeft(PageStatic.Left() + shift);
  ScrollBar1.SetLeft(AlbumCanvas.Left() + AlbumCanvas.Width());
  PreviewCanvas.SetLeft(ScrollBar1.Left() + ScrollBar1.Width());
  PreviewCanvas.SetWidth(Width() - PreviewCanvas.Left());
}
