// The preview pane: the previewed photo scaled to fit or at its own size and
// panned with the mouse, the size menu and scale box under it, and the
// buttons that step through the current album.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "export/StoredVersionFetch.h"
#include "framework/core/Application.h"
#include "framework/core/CaseBlind.h"
#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/PictureResources.h"

namespace {

void SetApplicationCursor(fw::MouseCursorKind kind) {
  if (auto* app = fw::Application::Instance()) app->SetMouseCursor(kind);
}

}  // namespace

void MainWindow::FittedSize(int32_t paneWidth, int32_t paneHeight, int32_t pw, int32_t ph, int32_t& w, int32_t& h) {
  if (pw <= 0 || ph <= 0) {
    w = std::max(1, paneWidth);
    h = std::max(1, paneHeight);
    return;
  }
  // Compared as a real number: a very tall picture's height would not fit an Int32.
  const double fullWidthHeight = std::trunc(static_cast<double>(paneWidth) / pw * ph);
  if (paneHeight < fullWidthHeight) {
    h = paneHeight;
    w = static_cast<int32_t>(static_cast<double>(paneHeight) / ph * pw);
  } else {
    w = paneWidth;
    h = static_cast<int32_t>(fullWidthHeight);
  }
  // A very wide or very tall picture still shows as one pixel.
  w = std::max(1, w);
  h = std::max(1, h);
}

void MainWindow::PreviewCanvas_Paint(fw::Graphics& g) {
  const int32_t W = PreviewCanvas.Width(), H = PreviewCanvas.Height();
  g.ForeColor = fw::RGB(0, 0, 0);
  g.FillRect(0, 0, W, H);

  const fw::Ref<fw::Picture> pic = Module1::previewPic;
  // A scaled copy of a picture no longer shown is of no more use.
  if (!pic || fittedFrom_.lock() != pic) {
    fittedPic_ = nullptr;
    fittedFrom_.reset();
  }

  if (pic && !Module1::BuildThreadRunning) {
    const fw::Picture* draw = pic.get();
    if (ScalePreviewToFit && (pic->Width() != W || pic->Height() != H)) {
      previewCanvasXorgin = 0;
      previewCanvasYorgin = 0;
      int32_t w = 0, h = 0;
      FittedSize(W, H, pic->Width(), pic->Height(), w, h);
      // Scaling a large photo is slow: every repaint of the same picture at
      // the same size reuses the copy.
      if (!fittedPic_ || fittedWidth_ != w || fittedHeight_ != h) {
        fittedPic_ = pic->Scaled(w, h);
        fittedFrom_ = pic;
        fittedWidth_ = w;
        fittedHeight_ = h;
      }
      draw = fittedPic_.get();
    }
    if (draw) {
      const int32_t x = static_cast<int32_t>((W - draw->Width()) / 2.0) + previewCanvasXorgin;
      const int32_t y = static_cast<int32_t>((H - draw->Height()) / 2.0) + previewCanvasYorgin;
      g.DrawPicture(*draw, x, y);
    }
  }

  g.ForeColor = fw::RGB(128, 128, 128);
  g.DrawRect(0, 0, W, H);
}

bool MainWindow::PreviewCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) {
  // Claim the press, so that its drags and its release come here.
  return true;
}

void MainWindow::PreviewCanvas_MouseEnter() {
  if (!ScalePreviewToFit) SetApplicationCursor(fw::MouseCursorKind::HandOpen);
}

void MainWindow::PreviewCanvas_MouseMove(int32_t /*x*/, int32_t /*y*/) {
  if (!ScalePreviewToFit) SetApplicationCursor(fw::MouseCursorKind::HandOpen);
}

void MainWindow::PreviewCanvas_MouseExit() { SetApplicationCursor(fw::MouseCursorKind::Arrow); }

void MainWindow::PreviewCanvas_MouseDrag(int32_t x, int32_t y) {
  if (ScalePreviewToFit) return;
  if (previewCanvasLastX != 0 && previewCanvasLastY != 0 && Module1::previewPic) {
    PreviewCanvas.SetMouseCursor(fw::MouseCursorKind::HandClosed);
    previewCanvasXorgin += x - previewCanvasLastX;
    previewCanvasYorgin += y - previewCanvasLastY;
    if (Module1::previewPic->Width() < previewCanvasXorgin) previewCanvasXorgin = Module1::previewPic->Width();
    previewCanvasLastX = x;
    previewCanvasLastY = y;
    PreviewCanvas.Refresh();
  } else {
    // The first step of a press only marks where it starts.
    previewCanvasLastX = x;
    previewCanvasLastY = y;
  }
}

void MainWindow::PreviewCanvas_MouseUp(int32_t x, int32_t y) {
  if (x < 0 || x > PreviewCanvas.Width() || y < 0 || y > PreviewCanvas.Height())
    SetApplicationCursor(fw::MouseCursorKind::Arrow);
  // The closed hand belongs to the drag; left on the pane it would show there
  // with scaling on, where nothing can be dragged.
  PreviewCanvas.SetMouseCursor(fw::MouseCursorKind::Arrow);
  previewCanvasLastX = 0;
  previewCanvasLastY = 0;
}

void MainWindow::PreviewSizePopup_Change() {
  // The pan stays: the new size is shown with the old offsets.
  DrawPreview(Module1::currentPreview);
}

void MainWindow::ScaleToFitCheckbox_Action() {
  ScalePreviewToFit = ScaleToFitCheckbox.Value();
  PreviewCanvas.Refresh();
}

void MainWindow::LastPreviewButton_Open() {
  LastPreviewButton.iconNormal = back_32();
  LastPreviewButton.iconMask = back_32_mask();
  LastPreviewButton.buttonText = "Last";
}

void MainWindow::NextPreviewButton_Open() {
  NextPreviewButton.iconNormal = forwd_32();
  NextPreviewButton.iconMask = forwd_32_mask();
  NextPreviewButton.buttonText = "Next";
}

void MainWindow::QuickSaveButton_Open() {
  QuickSaveButton.iconNormal = save_32();
  QuickSaveButton.iconMask = save_32_mask();
  QuickSaveButton.buttonText = "Quick Save";
}

void MainWindow::LastPreviewButton_Action() { LastPreviewAction(); }

void MainWindow::NextPreviewButton_Action() { NextPreviewAction(); }

void MainWindow::NextPreviewAction() {
  if (Module1::totalImages < 1) return;
  // Right after another album was chosen no photo of it is previewed yet:
  // the next one is its first.
  PreviewAlbumPosition(Module1::currentAlbumPosition < 0 ? 0 : int64_t{Module1::currentAlbumPosition} + 1);
}

void MainWindow::LastPreviewAction() {
  if (Module1::totalImages < 1 || Module1::currentAlbumPosition < 1) return;
  PreviewAlbumPosition(int64_t{Module1::currentAlbumPosition} - 1);
}

void MainWindow::PreviewAlbumPosition(int64_t position) {
  int32_t photo = 0;
  if (!Module1::tables.PhotoAt(Module1::currentAlbum, position, photo)) return;
  previewCanvasXorgin = 0;
  previewCanvasYorgin = 0;
  previewCanvasLastX = 0;
  previewCanvasLastY = 0;
  Module1::currentAlbumPosition = static_cast<int32_t>(position);
  Module1::currentPreview = photo;
  DrawPreview(Module1::currentPreview);
  AlbumCanvas.Refresh();
}

void MainWindow::DrawPreview(int32_t photo) {
  if (Module1::totalImages <= 0) return;
  if (StoredVersionFetch::Busy()) {
    // Another fetch waits for the device; the photo asked for last is
    // previewed once it is done.
    previewRetryTimer_.SetMode(fw::Timer::ModeSingle);
    return;
  }
  StoredVersionFetch fetch;
  const std::string size = PreviewSizePopup.Text();
  FetchedVersion fetched = fetch.Fetch(photo, StoredVersionFetch::ChooseVersion(photo, size));
  // At "Full Resolution" an original that cannot be had at all (none stored
  // for this photo, or no iPod volume to read it from) is as missing as one
  // whose file is gone, and says so; a plain black pane says nothing.
  if (fetched.outcome == FetchOutcome::NotFetched && photo >= 0 && photo < Module1::totalImages &&
      fw::SameCaseBlind(size, StoredVersionFetch::kFullResolution)) {
    fetched.picture = StoredVersionFetch::MissingFilePicture("Full Resolution File");
    fetched.placeholder = true;
    if (fetched.picture) fetched.outcome = FetchOutcome::Picture;
  }
  switch (fetched.outcome) {
    case FetchOutcome::Picture:
      SetPreviewPicture(fetched.picture, photo);
      PreviewCanvas.Refresh();
      break;
    case FetchOutcome::NoPicture:
    case FetchOutcome::NotFetched:
      // The pane never shows one photo while the panel describes another.
      if (previewPicPhoto_ != photo && Module1::previewPic) {
        SetPreviewPicture(nullptr, photo);
        PreviewCanvas.Refresh();
      } else if (fetched.outcome == FetchOutcome::NoPicture) {
        PreviewCanvas.Refresh();
      }
      break;
  }
  PhotoInfoCanvas.Refresh();
}

void MainWindow::SetPreviewPicture(const fw::Ref<fw::Picture>& picture, int32_t photo) {
  Module1::previewPic = picture;
  previewPicPhoto_ = photo;
}
