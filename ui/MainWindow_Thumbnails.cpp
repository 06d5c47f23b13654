// The thumbnail column of the current album in pages of maxThumbsPage rows,
// the page strip above it, the photos' check boxes, and the timer that keeps
// the page and photo buttons in step with what is shown.
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/Exceptions.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "library/ThumbnailSizeTable.h"
#include "ui/MainWindow.h"
#include "ui/PictureResources.h"

namespace {

// Every thumbnail the loader makes has this size.
constexpr int32_t kThumbWidth = 50;
constexpr int32_t kThumbHeight = 41;

int32_t PhotosPerPage() { return Module1::maxThumbsPage > 0 ? Module1::maxThumbsPage : 500; }
int32_t RowPitch() { return Module1::thumbSpacing > 0 ? Module1::thumbSpacing : 60; }

// The page of the current album that the column shows.
struct Page {
  int32_t number;  // 1-based, within 1..total
  int32_t total;
  int32_t first;   // first position on the page
  int32_t end;     // one past the last position
};

Page CurrentAlbumPage() {
  const int32_t n = Module1::tables.AlbumPhotoCount(Module1::currentAlbum), perPage = PhotosPerPage();
  if (n < perPage) return Page{1, 1, 0, n};
  const int32_t total = n / perPage + (n % perPage > 0 ? 1 : 0);
  const int32_t number = std::clamp(Module1::currentPage, 1, total);
  const int32_t first = (number - 1) * perPage;
  return Page{number, total, first, std::min(first + perPage, n)};
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Rows 0..rows-1 of a page whose drawing, from above pixels over a row's top
// to below pixels under it, reaches into a canvas height pixels high, as
// [from, to). Only those rows are drawn: a page has up to 500 of them.
void VisibleRows(int32_t rows, int32_t scroll, int32_t height, int32_t above, int32_t below, int32_t& from,
                 int32_t& to) {
  const int64_t pitch = RowPitch(), top0 = int64_t{Module1::thumbSpacingHeader} + scroll;
  // First row with top0 + pitch * r + below > 0.
  const int64_t f = FloorDiv(-top0 - below, pitch) + 1;
  // First row with top0 + pitch * r - above >= height.
  const int64_t t = -FloorDiv(-(height - top0 + above), pitch);
  from = static_cast<int32_t>(std::clamp<int64_t>(f, 0, rows));
  to = static_cast<int32_t>(std::clamp<int64_t>(t, from, rows));
}

}  // namespace

void MainWindow::AlbumCanvas_Paint(fw::Graphics& g) {
  const int32_t W = AlbumCanvas.Width(), H = AlbumCanvas.Height();
  if (Module1::totalImages != 0 && !Module1::BuildThreadRunning) {
    const char* failure = nullptr;
    try {
      g.ForeColor = fw::RGB(255, 255, 255);
      g.TextSize = 11;
      g.FillRect(0, 0, W, H);

      const Page page = CurrentAlbumPage();
      Module1::currentPage = page.number;
      Module1::totalPages = page.total;
      PageStatic.SetText(std::to_string(page.number) + " of " + std::to_string(page.total));

      const int32_t header = Module1::thumbSpacingHeader, pitch = RowPitch(), thumbX = Module1::thumbXoffest;
      const int32_t boxX = Module1::thumbXoffest - Module1::checkboxSpacing;
      const int32_t th = g.TextHeight(), ascent = g.TextAscent();
      const fw::Ref<fw::Picture> boxOn = CheckBoxT(), boxOff = CheckBoxF();
      const int32_t ch = boxOn ? boxOn->Height() : 0;
      const int32_t thumbCount = static_cast<int32_t>(Module1::aThumbnails.Count());
      const fw::Ref<fw::Picture> placeholder = thumbCount > 0 ? Module1::aThumbnails(0) : nullptr;
      fw::Ref<fw::Picture> missing;  // made when a row needs it

      // Rows of the loader's thumbnails reach 3 pixels above their top (the
      // highlight) and down to under their names; a tall check box further.
      const int32_t above = std::max(3, (ch - kThumbHeight) / 2 + 1);
      const int32_t below = kThumbHeight + 2 * th + std::max(0, (ch - kThumbHeight) / 2 + 1);
      int32_t from = 0, to = 0;
      VisibleRows(page.end - page.first, scrollPosition, H, above, below, from, to);

      for (int32_t r = from; r < to; ++r) {
        const int32_t i = page.first + r;
        int32_t p = 0;
        // Rows the tables do not reach stay blank.
        if (!Module1::tables.PhotoAt(Module1::currentAlbum, i, p) || p < 0 || p >= thumbCount) continue;
        fw::Ref<fw::Picture> pic = Module1::loadThumbnails ? Module1::aThumbnails(p) : placeholder;
        // A photo without a thumbnail (its file missing or unreadable, its
        // size unknown) is still a photo of the album, and is copied: it
        // shows the filled picture of a bad slot, with its box and name.
        if (!pic) {
          if (!missing) missing = ThumbnailSizeTable::BlackPicture();
          pic = missing;
        }
        if (!pic) continue;
        const int32_t w = pic->Width(), h = pic->Height();
        const int32_t t = header + pitch * r + scrollPosition;
        const bool highlighted = p == Module1::currentPreview;
        const int32_t boxTop =
            static_cast<int32_t>(header + h / 2.0 - ch / 2.0 + static_cast<double>(pitch) * r + scrollPosition);
        // Nothing of a row that lies wholly outside the canvas is drawn.
        const int32_t rowTop = std::min(highlighted ? t - 3 : t, boxTop);
        const int32_t rowBottom = std::max({t + h + (highlighted ? 3 : 0), boxTop + ch, t + h + 2 * th - ascent});
        if (rowBottom <= 0 || rowTop >= H) continue;

        if (highlighted) {
          g.ForeColor = fw::RGB(151, 223, 255);
          g.DrawRect(thumbX - 3, t - 3, w + 6, h + 6);
          g.ForeColor = fw::RGB(125, 192, 255);
          g.DrawRect(thumbX - 2, t - 2, w + 4, h + 4);
          g.ForeColor = fw::RGB(71, 142, 255);
          g.DrawRect(thumbX - 1, t - 1, w + 2, h + 2);
        }
        g.DrawPicture(*pic, thumbX, t);

        const bool checked =
            Module1::tables.HasSelectionEntry(Module1::currentAlbum, i) && Module1::isSelected(Module1::currentAlbum, i);
        const fw::Ref<fw::Picture>& box = checked ? boxOn : boxOff;
        if (!boxOn || !box) {
          failure = "NilObject in AlbumCanvas Paint";
          break;
        }
        g.DrawPicture(*box, boxX, boxTop);

        const std::string name = p < Module1::aImageName.Count() ? Module1::aImageName(p) : std::string();
        g.ForeColor = fw::RGB(0, 0, 0);
        const int32_t sw = g.StringWidth(name);
        const int32_t x = sw >= W - 10 ? 5 : (W - 10 - sw) / 2 + 5;
        g.DrawString(name, x, t + h + th, W - 10, true);
      }
      // Blank rows count: the column is as tall as the page's positions.
      lastPosterHeight = pitch * (page.end - page.first) + 60;
    } catch (const fw::NilObjectException&) {
      failure = "NilObject in AlbumCanvas Paint";
    } catch (const fw::OutOfBoundsException&) {
      failure = "OutOfBounds in AlbumCanvas Paint";
    }
    if (failure) {
      ReportPaintFailure(failure, albumCanvasFailureShown_);
      return;
    }
  } else {
    g.ForeColor = fw::RGB(255, 255, 255);
    g.FillRect(0, 0, W, H);
  }

  if (H < lastPosterHeight - 50) {
    ScrollBar1.SetEnabled(true);
    ScrollBar1.SetMaximum(lastPosterHeight - H - Module1::thumbSpacing + 20);
  } else {
    ScrollBar1.SetEnabled(false);
    scrollPosition = 0;
  }
  g.ForeColor = fw::RGB(128, 128, 128);
  g.DrawRect(0, 0, W, H);
  albumCanvasFailureShown_ = false;
}

bool MainWindow::AlbumCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) {
  // Claimed so that the release comes; the click is handled there.
  return true;
}

void MainWindow::AlbumCanvas_MouseUp(int32_t x, int32_t y) {
  if (Module1::totalImages <= 0) return;
  if (!(x > 0 && x < AlbumCanvas.Width() && y > 0 && y < AlbumCanvas.Height())) return;

  const int32_t yc = y - scrollPosition;
  const int32_t header = Module1::thumbSpacingHeader, pitch = RowPitch(), thumbX = Module1::thumbXoffest;
  const int32_t boxX = Module1::thumbXoffest - Module1::checkboxSpacing;
  // The zones follow the first thumbnail; without one, the loader's size.
  int32_t W0 = kThumbWidth, H0 = kThumbHeight;
  if (Module1::aThumbnails.Count() > 0 && Module1::aThumbnails(0)) {
    W0 = Module1::aThumbnails(0)->Width();
    H0 = Module1::aThumbnails(0)->Height();
  }
  const fw::Ref<fw::Picture> box = CheckBoxT();
  const int32_t cw = box ? box->Width() : 0, ch = box ? box->Height() : 0;
  const Page page = CurrentAlbumPage();

  if (yc > header && x > thumbX && x < thumbX + W0) {
    const int32_t r = (yc - header) / pitch;
    // The zone is W0 high, reaching a little under the picture.
    if (yc >= pitch * r + header + W0) return;
    const int32_t position = page.first + r;
    int32_t photo = 0;
    if (position >= page.end || !Module1::tables.PhotoAt(Module1::currentAlbum, position, photo)) return;
    previewCanvasXorgin = previewCanvasYorgin = 0;
    previewCanvasLastX = previewCanvasLastY = 0;
    Module1::currentPreview = photo;
    Module1::currentAlbumPosition = position;
    DrawPreview(Module1::currentPreview);
    AlbumCanvas.Refresh();
    return;
  }

  const double o = header + H0 / 2.0 - ch / 2.0;
  if (yc > o && x > boxX && x < boxX + cw) {
    const int32_t r = static_cast<int32_t>((yc - o) / pitch);
    // The zone is thumbSpacingHeader high, whatever the box's height.
    if (!(yc < static_cast<double>(pitch) * r + header + o)) return;
    const int32_t position = page.first + r;
    if (position >= page.end || position >= Module1::tables.SelectionLength(Module1::currentAlbum)) return;
    bool& checked = Module1::isSelected(Module1::currentAlbum, position);
    checked = !checked;
    isSelectedStatus();
    AlbumCanvas.Refresh();
  }
}

bool MainWindow::AlbumCanvas_MouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*deltaX*/, int32_t deltaY) {
  // ValueChanged does the scrolling; the bar keeps the value in range.
  const int64_t v = int64_t{ScrollBar1.Value()} + int64_t{deltaY} * ScrollBar1.LineStep();
  ScrollBar1.SetValue(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  return false;
}

void MainWindow::ScrollBar1_ValueChanged() {
  const int32_t H = AlbumCanvas.Height();
  if (H < lastPosterHeight - 50) {
    ScrollBar1.SetEnabled(true);
    ScrollBar1.SetMaximum(lastPosterHeight - H - Module1::thumbSpacing + 20);
    scrollPosition = -ScrollBar1.Value();
    AlbumCanvas.Refresh();
  } else {
    ScrollBar1.SetEnabled(false);
    scrollPosition = 0;
  }
}

void MainWindow::ButtonTimer_Action() {
  if (Module1::totalImages > 0 && !Module1::BuildThreadRunning && currentlyActive) {
    NextPreviewButton.enableButton(Module1::currentAlbumPosition <
                                   Module1::tables.AlbumPhotoCount(Module1::currentAlbum) - 1);
    LastPreviewButton.enableButton(Module1::currentAlbumPosition > 0);
    NextPageButton.enableButton(Module1::currentPage < Module1::totalPages);
    LastPageButton.enableButton(Module1::currentPage > 1);
  }
  // The preview pane always ends at the window's right edge.
  const int32_t width = Width() - PreviewCanvas.Left();
  if (PreviewCanvas.Width() != width) PreviewCanvas.SetWidth(width);
}

void MainWindow::AlbumControlCanvas_Paint(fw::Graphics& g) {
  const int32_t W = AlbumControlCanvas.Width(), H = AlbumControlCanvas.Height();
  g.ForeColor = fw::RGB(255, 255, 255);
  g.FillRect(0, 0, W, H);
  g.ForeColor = fw::RGB(128, 128, 128);
  g.DrawRect(0, 0, W, H);
}

void MainWindow::LastPageButton_Action() {
  if (Module1::totalImages > 0 && Module1::currentPage > 1) {
    --Module1::currentPage;
    // A new page shows from its first row.
    ScrollBar1.SetValue(0);
    scrollPosition = 0;
    AlbumCanvas.Refresh();
    LastPageButton.Refresh();
  }
}

void MainWindow::LastPageButton_Open() {
  LastPageButton.iconNormal = skipb_16();
  LastPageButton.iconMask = skipb_16_mask();
  LastPageButton.buttonText = "";
}

void MainWindow::NextPageButton_Action() {
  if (Module1::totalImages > 0 && Module1::currentPage < Module1::totalPages) {
    ++Module1::currentPage;
    ScrollBar1.SetValue(0);
    scrollPosition = 0;
    AlbumCanvas.Refresh();
    NextPageButton.Refresh();
  }
}

void MainWindow::NextPageButton_Open() {
  NextPageButton.iconNormal = skipf_16();
  NextPageButton.iconMask = skipf_16_mask();
  NextPageButton.buttonText = "";
}

void MainWindow::isSelectedStatus() {
  const int32_t a = Module1::currentAlbum;
  if (a < 0 || a >= Module1::aAlbumSelected.Count()) return;
  // Positions the selection table does not hold are not counted.
  const int64_t n = Module1::tables.SelectionLength(a);
  int32_t checked = 0, unchecked = 0;
  for (int64_t position = 0; position < n && !(checked > 0 && unchecked > 0); ++position) {
    if (Module1::isSelected(a, position))
      ++checked;
    else
      ++unchecked;
  }
  const int32_t state = checked > 0 && unchecked == 0 ? 1 : checked == 0 && unchecked > 0 ? 0 : 2;
  if (state != Module1::aAlbumSelected(a)) {
    Module1::aAlbumSelected(a) = state;
    AlbumListCanvas.Refresh();
  }
}
