// The album list on the window's left: one row per album with its icon, check
// box and name, the scroll bar that stands beside it while the rows do not
// fit, the "Albums" header above it, and the splitter at the column's right
// edge that sets the list width.
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/core/Application.h"
#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/PictureResources.h"

namespace {

// Row geometry; the painter publishes it in Module1 for the click handler.
constexpr int32_t kListSpacing = 20;
constexpr int32_t kListIconXOffset = 3;
constexpr int32_t kListCheckXOffset = 23;
constexpr int32_t kListNameXoffset = 41;
// The first row's top.
constexpr int32_t kTopMargin = 6;
// The highlight band covers the row's top and the 17 lines under it.
constexpr int32_t kBandLines = 17;
// From a row's top to its label's baseline.
constexpr int32_t kBaselineOffset = 14;

// The header's inner height, between its top and bottom lines.
constexpr int32_t kHeaderInner = 15;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t PictureHeight(const fw::Ref<fw::Picture>& pic) { return pic ? pic->Height() : 0; }

void SetAppCursor(fw::MouseCursorKind kind) {
  if (auto* app = fw::Application::Instance()) app->SetMouseCursor(kind);
}

}  // namespace

void MainWindow::AlbumListCanvas_Paint(fw::Graphics& g) {
  Module1::listSpacing = kListSpacing;
  Module1::listIconXOffset = kListIconXOffset;
  Module1::listCheckXOffset = kListCheckXOffset;
  Module1::listNameXoffset = kListNameXoffset;

  const int32_t W = AlbumListCanvas.Width(), H = AlbumListCanvas.Height();
  g.ForeColor = fw::RGB(255, 255, 255);
  g.FillRect(0, 0, W, H);
  g.ForeColor = fw::RGB(128, 128, 128);
  g.DrawRect(0, 0, W, H);

  if (Module1::totalImages != 0 && !Module1::BuildThreadRunning) {
    g.ForeColor = fw::RGB(0, 0, 0);
    const fw::Ref<fw::Picture> libraryIcon = image_16(), albumIcon = photoalbum_16();
    const fw::Ref<fw::Picture> boxes[3] = {CheckBoxF(), CheckBoxT(), CheckBoxTF()};

    // What a row draws reaches from above pixels over its top to below under
    // it; rows wholly outside the list change no pixel and are skipped.
    const int32_t ascent = g.TextAscent();
    const int32_t above = std::max(0, ascent - kBaselineOffset);
    const int32_t below =
        std::max({kBandLines + 1, kBaselineOffset + (g.TextHeight() - ascent) + 1, PictureHeight(libraryIcon),
                  PictureHeight(albumIcon), PictureHeight(boxes[0]), PictureHeight(boxes[1]), PictureHeight(boxes[2])});
    const int64_t s = scrollPosition2, n = Module1::tables.HeldAlbums();
    const int64_t from = std::clamp<int64_t>(FloorDiv(-(s + kTopMargin + below), kListSpacing) + 1, 0, n);
    const int64_t to = std::clamp<int64_t>(-FloorDiv(-(H - s - kTopMargin + above), kListSpacing), from, n);

    for (int64_t i = from; i < to; ++i) {
      const int32_t y = static_cast<int32_t>(kListSpacing * i + s + kTopMargin);
      if (i == Module1::currentAlbum) {
        Module1::gradient(g, y, kBandLines, fw::RGB(67, 151, 238), fw::RGB(67, 151, 238), fw::RGB(0, 92, 217), W);
      }
      const fw::Ref<fw::Picture>& icon = i == 0 ? libraryIcon : albumIcon;
      if (icon) g.DrawPicture(*icon, kListIconXOffset, y);
      const int32_t state = Module1::aAlbumSelected(i);
      if (state >= 0 && state <= 2 && boxes[state]) g.DrawPicture(*boxes[state], kListCheckXOffset, y);

      std::string label = Module1::aAlbumNames(i);
      if (Module1::DisplayAlbumPhotoCounts) label += " (" + std::to_string(Module1::aAlbumInfo(i)) + ")";
      g.ForeColor = i == Module1::currentAlbum ? fw::RGB(255, 255, 255) : fw::RGB(0, 0, 0);
      g.DrawString(label, kListNameXoffset, y + kBaselineOffset, std::max(1, W - kListNameXoffset), true);
    }
    // Every album counts, also those the table does not hold yet.
    lastListHeight = ClampToInt32(int64_t{kListSpacing} * (int64_t{Module1::totalAlbums} + 1));
  }

  if (H < lastListHeight - kListSpacing) {
    AlbumListCanvas.SetWidth(AlbumListHeaderCanvas.Width() - ScrollBar2.Width());
    ScrollBar2.SetLeft(AlbumListCanvas.Left() + AlbumListCanvas.Width());
    ScrollBar2.SetVisible(true);
    ScrollBar2.SetMaximum(lastListHeight - H);
  } else {
    AlbumListCanvas.SetWidth(AlbumListHeaderCanvas.Width());
    ScrollBar2.SetVisible(false);
    scrollPosition2 = 0;
  }
}

bool MainWindow::AlbumListCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) {
  // Claimed so that the drag and the release come here.
  return true;
}

void MainWindow::AlbumListCanvas_MouseUp(int32_t x, int32_t y) {
  // The painter's geometry; before the first paint, the values it will set.
  const bool painted = Module1::listSpacing > 0;
  const int32_t pitch = painted ? Module1::listSpacing : kListSpacing;
  const int32_t checkX = painted ? Module1::listCheckXOffset : kListCheckXOffset;
  const int32_t nameX = painted ? Module1::listNameXoffset : kListNameXoffset;
  const int32_t W = AlbumListCanvas.Width();

  // Zones by x alone, with strict bounds: the borders themselves do nothing.
  const bool toggle = x > checkX && x < nameX;
  const bool choose = (x > 0 && x < checkX) || (x > nameX && x < W);
  if (!toggle && !choose) return;

  // Truncated toward zero: the margin above the first row also gives row 0.
  const int64_t r = (int64_t{y} - scrollPosition2 - kTopMargin) / pitch;
  if (r < 0 || r >= Module1::tables.HeldAlbums()) return;
  const int32_t album = static_cast<int32_t>(r);

  if (!toggle) {
    ScrollBar1.SetValue(0);
    scrollPosition = 0;
    Module1::currentAlbum = album;
    // No photo of the album is the current one; the preview keeps its picture.
    Module1::currentAlbumPosition = -1;
    Module1::currentPage = 1;
    AlbumCanvas.Refresh();
    AlbumListCanvas.Refresh();
    return;
  }

  int32_t& state = Module1::aAlbumSelected(album);
  bool checked = false;
  if (state == 0) {
    state = 1;
    checked = true;
  } else if (state == 1 || state == 2) {
    state = 0;
  } else {
    return;
  }
  const int64_t photos = Module1::tables.SelectionLength(album);
  for (int64_t p = 0; p < photos; ++p) Module1::isSelected(album, p) = checked;
  AlbumListCanvas.Refresh();
  // The thumbnail column's boxes show the change when this is the current album.
  AlbumCanvas.Refresh();
}

void MainWindow::AlbumListCanvas_MouseMove(int32_t x, int32_t y) {
  const int32_t W = AlbumListCanvas.Width(), H = AlbumListCanvas.Height();
  // While the scroll bar stands beside the list, the edge is the bar's.
  okToSizeListCanvas = x > W - 3 && x < W && y > 0 && y < H && !ScrollBar2.Visible();
  SetAppCursor(okToSizeListCanvas ? fw::MouseCursorKind::SplitterEastWest : fw::MouseCursorKind::Arrow);
}

void MainWindow::AlbumListCanvas_MouseExit() {
  SetAppCursor(fw::MouseCursorKind::Arrow);
  okToSizeListCanvas = false;
}

bool MainWindow::AlbumListCanvas_MouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*deltaX*/, int32_t deltaY) {
  // ValueChanged moves the rows; the bar keeps the value in range.
  ScrollBar2.SetValue(ClampToInt32(int64_t{ScrollBar2.Value()} + int64_t{deltaY} * ScrollBar2.LineStep()));
  return false;
}

void MainWindow::AlbumListCanvas_MouseDrag(int32_t /*x*/, int32_t /*y*/) {
  if (okToSizeListCanvas) MoveWindowControls(MouseX());
}

void MainWindow::ScrollBar2_ValueChanged() {
  const int32_t H = AlbumListCanvas.Height();
  if (H < lastListHeight - kListSpacing) {
    ScrollBar2.SetMaximum(lastListHeight - H);
    scrollPosition2 = -ScrollBar2.Value();
    AlbumListCanvas.Refresh();
  } else {
    scrollPosition2 = 0;
  }
}

bool MainWindow::ScrollBar2_MouseDown(int32_t /*x*/, int32_t /*y*/) {
  // An unclaimed press scrolls as usual.
  return okToSizeListCanvas;
}

void MainWindow::ScrollBar2_MouseMove(int32_t x, int32_t y) {
  const int32_t W = ScrollBar2.Width(), H = ScrollBar2.Height();
  okToSizeListCanvas = x > W - 3 && x < W && y > 0 && y < H && ScrollBar2.Visible();
  SetAppCursor(okToSizeListCanvas ? fw::MouseCursorKind::SplitterEastWest : fw::MouseCursorKind::Arrow);
}

void MainWindow::ScrollBar2_MouseExit() {
  SetAppCursor(fw::MouseCursorKind::Arrow);
  okToSizeListCanvas = false;
}

void MainWindow::ScrollBar2_MouseDrag(int32_t /*x*/, int32_t /*y*/) {
  if (okToSizeListCanvas) MoveWindowControls(MouseX());
}

void MainWindow::AlbumListHeaderCanvas_Paint(fw::Graphics& g) {
  const int32_t W = AlbumListHeaderCanvas.Width();
  Module1::gradient(g, 1, kHeaderInner, fw::RGB(229, 229, 229), fw::RGB(140, 140, 140), fw::RGB(233, 233, 233), W);
  g.ForeColor = fw::RGB(65, 65, 65);
  g.DrawLine(0, 0, W, 0);
  g.ForeColor = fw::RGB(102, 102, 102);
  g.DrawLine(0, kHeaderInner + 1, W, kHeaderInner + 1);

  // The system's small font at its own size.
  g.TextFont = "SmallSystem";
  g.TextSize = 0;
  const int32_t tw = g.StringWidth(HeaderText);
  const double x = std::max((W - tw) / 2.0, 2.0);
  const double b = (kHeaderInner + g.TextAscent()) / 2.0;
  const int32_t textWidth = std::max(1, W - 14);
  g.ForeColor = fw::RGB(201, 201, 201);
  g.DrawString(HeaderText, static_cast<int32_t>(x), static_cast<int32_t>(b + 1), textWidth, true);
  g.ForeColor = fw::RGB(0, 0, 0);
  g.DrawString(HeaderText, static_cast<int32_t>(x), static_cast<int32_t>(b), textWidth, true);

  if (Resizeable()) {
    g.ForeColor = fw::RGB(85, 85, 85);
    for (int32_t dx : {11, 8, 5}) g.DrawLine(W - dx, 4, W - dx, kHeaderInner - 2);
    g.ForeColor = fw::RGB(220, 220, 220);
    for (int32_t dx : {10, 7, 4}) g.DrawLine(W - dx, 4, W - dx, kHeaderInner - 2);
  }
}

void MainWindow::AlbumListHeaderCanvas_MouseMove(int32_t x, int32_t y) {
  const int32_t W = AlbumListHeaderCanvas.Width(), H = AlbumListHeaderCanvas.Height();
  okToSizeListCanvas = x > W - 10 && x < W && y > 0 && y < H;
  SetAppCursor(okToSizeListCanvas ? fw::MouseCursorKind::SplitterEastWest : fw::MouseCursorKind::Arrow);
}

bool MainWindow::AlbumListHeaderCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) { return okToSizeListCanvas; }

void MainWindow::AlbumListHeaderCanvas_MouseExit() {
  SetAppCursor(fw::MouseCursorKind::Arrow);
  okToSizeListCanvas = false;
}

void MainWindow::AlbumListHeaderCanvas_MouseDrag(int32_t /*x*/, int32_t /*y*/) {
  if (okToSizeListCanvas) MoveWindowControls(MouseX());
}
