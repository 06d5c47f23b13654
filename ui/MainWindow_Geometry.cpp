// The main window's horizontal layout, which hangs on the album list's width,
// and the window's own events.
#include <algorithm>

#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

void MainWindow::MoveWindowControls(int32_t width) {
  const int32_t w = std::clamp<int32_t>(width, 100, 400);
  AlbumListCanvas.SetWidth(ScrollBar2.Visible() ? w - ScrollBar2.Width() : w);
  AlbumListHeaderCanvas.SetWidth(w);
  ScrollBar2.SetLeft(w - ScrollBar2.Width());
  AlbumCanvas.SetLeft(w);
  // The page strip's buttons and labels are its children and move with it.
  AlbumControlCanvas.SetLeft(w);
  ScrollBar1.SetLeft(AlbumCanvas.Left() + AlbumCanvas.Width());
  PreviewCanvas.SetLeft(ScrollBar1.Left() + ScrollBar1.Width());
  PreviewCanvas.SetWidth(Width() - PreviewCanvas.Left());
}

void MainWindow::Event_Resized() {
  // One page of the thumbnail column is one screenful.
  ScrollBar1.SetPageStep(AlbumCanvas.Height());
  ScrollBar1.SetMaximum(lastPosterHeight - AlbumCanvas.Height() - Module1::thumbSpacing + 20);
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

void MainWindow::SetActiveLook(bool active) {
  currentlyActive = active;
  for (ButtonCanvas* b : {&NextPreviewButton, &LastPreviewButton, &NextPageButton, &LastPageButton, &QuickSaveButton,
                          &SettingsButton, &CopyButton, &EjectButton, &RefreshButton})
    b->enableButton(active);
  PhotoInfoCanvas.Refresh();
}

void MainWindow::Event_Activate() { SetActiveLook(true); }

void MainWindow::Event_Deactivate() { SetActiveLook(false); }

bool MainWindow::Event_KeyDown(const std::string& key) {
  if (!key.empty()) {
    if (key[0] == 28)
      LastPreviewAction();
    else if (key[0] == 29)
      NextPreviewAction();
  }
  // The arrows step the preview and are still passed on.
  return false;
}

void MainWindow::Event_Paint(fw::Graphics& g) {
  // The separator between the toolbar and the device line.
  g.ForeColor = fw::RGB(136, 136, 136);
  g.DrawLine(0, 55, Width(), 55);
}
