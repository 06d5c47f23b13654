/*
 * Derives the hover and pressed pictures and two shape masks from one icon, then paints and
 * hit-tests with them. Opening runs the window's Open handler first and SetupButton second, so
 * what the handler supplied is used and the rest is filled in. The mouse handlers only move
 * iconState between 0, 1 and 2 and repaint, and Event_Paint picks the picture from that number.
 * Enabling or disabling swaps the mask on all three pictures, while hits are always tested against
 * the unfaded iconMask.
 */
#include "ui/ButtonCanvas.h"

#include <algorithm>
#include <array>
#include <memory>

#include "framework/paint/Graphics.h"
#include "imaging/Module1Decoders.h"

namespace {

// A new 32-bit picture of pic's size with pic drawn into it.
fw::Ref<fw::Picture> CopyOf(const fw::Picture& pic) {
  auto copy = std::make_shared<fw::Picture>(pic.Width(), pic.Height());
  copy->Graphics().DrawPicture(pic, 0, 0);
  return copy;
}

// pic with every channel c made max(0, c - by), through one table.
fw::Ref<fw::Picture> Darker(const fw::Picture& pic, int by) {
  // With by = 50 a channel of 200 becomes 150 and one of 30 becomes 0; without the max, -20 would
  // wrap to 236 in a byte and turn dark spots bright.
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::max(0, i - by));
  fw::Ref<fw::Picture> out = CopyOf(pic);
  out->RGBSurface().Transform(table.data(), table.data(), table.data());
  return out;
}

// Channels sit as 0xRRGGBB: for 0x2D9DFB these give 45, 157 and 251.
int Red(fw::Color c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(fw::Color c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(fw::Color c) { return static_cast<int>(c & 0xFF); }

}  // namespace

ButtonCanvas::ButtonCanvas(fw::Window& parent, int left, int top, int width, int height)
    : DoubleBufferCanvas(parent, left, top, width, height) {
  DoubleBufferCanvas::Paint = [this](fw::Graphics& g) { Event_Paint(g); };
  MouseDown = [this](int x, int y) { return Event_MouseDown(x, y); };
  MouseUp = [this](int x, int y) { Event_MouseUp(x, y); };
  MouseMove = [this](int x, int y) { Event_MouseMove(x, y); };
  MouseExit = [this] { Event_MouseExit(); };
}

ButtonCanvas::~ButtonCanvas() = default;

void ButtonCanvas::Event_Open() {
  DoubleBufferCanvas::Event_Open();
  if (Open) Open();
  SetupButton(false, false);
}

// The flags force pictures that already exist to be made again, so after a change of iconNormal
// pass true or the old hover and pressed pictures stay. It ends enabled whatever the state was
// before; disable the button after this call, not before.
void ButtonCanvas::SetupButton(bool rebuildStates, bool rebuildMask) {
  if (!iconNormal) {
    const int w = std::max(1, Width()), h = std::max(1, Height());
    auto fallback = std::make_shared<fw::Picture>(w, h);
    fw::Graphics& g = fallback->Graphics();
    g.ForeColor = fw::RGB(45, 157, 251);
    g.FillRoundRect(5, 5, w - 10, h / 2, 10, 10);
    g.ForeColor = 0;
    g.DrawRoundRect(5, 5, w - 10, h / 2, 10, 10);
    iconNormal = CopyOf(*fallback);
    rebuildStates = rebuildMask = true;
  }
  if (!iconMouseEnter || rebuildStates) iconMouseEnter = Darker(*iconNormal, 50);
  if (!iconMouseDown || rebuildStates) iconMouseDown = Darker(*iconNormal, 100);
  if (!iconMask || rebuildMask) {
    iconMask = CopyOf(*iconNormal);
    fw::RGBSurface& s = iconMask->RGBSurface();
    for (int x = 0; x < iconMask->Width(); ++x)
      for (int y = 0; y < iconMask->Height(); ++y) {
        const fw::Color c = s.Pixel(x, y);
        // One channel below 245 is enough to belong to the button: (255, 255, 240) turns black,
        // (245, 245, 245) turns white and so can be neither seen nor clicked.
        const bool part = Red(c) < 245 || Green(c) < 245 || Blue(c) < 245;
        s.SetPixel(x, y, part ? fw::RGB(0, 0, 0) : fw::RGB(255, 255, 255));
      }
  }
  SetStateMasks(*iconMask);
  iconmaskENB = CopyOf(*iconMask);
  fw::RGBSurface& faded = iconmaskENB->RGBSurface();
  for (int x = 0; x < iconmaskENB->Width(); ++x)
    for (int y = 0; y < iconmaskENB->Height(); ++y) {
      const fw::Color c = faded.Pixel(x, y);
      // Adding 128 lifts black from 0 to 128, halfway to transparent, which gives the faded look;
      // Clip takes care of sums such as 255 + 128.
      faded.SetPixel(x, y, fw::RGB(Module1::Clip(Red(c) + 128), Module1::Clip(Green(c) + 128),
                                   Module1::Clip(Blue(c) + 128)));
    }
  enableButton(true);
}

void ButtonCanvas::SetStateMasks(const fw::Picture& mask) {
  for (fw::Picture* pic : {iconNormal.get(), iconMouseEnter.get(), iconMouseDown.get()})
    if (pic) pic->Mask()->Graphics().DrawPicture(mask, 0, 0);
}

// Before SetupButton has made the masks only the flag and state change. Disabling resets the state
// because the mouse handlers ignore a disabled button and could not clear a pressed look.
void ButtonCanvas::enableButton(bool b) {
  if (b && iconMask) SetStateMasks(*iconMask);
  if (!b && iconmaskENB) SetStateMasks(*iconmaskENB);
  IsEnabled = b;
  if (!b) iconState = 0;
  Refresh();
}

int32_t ButtonCanvas::PictureLeft() const {
  return iconNormal ? (Width() - iconNormal->Width()) / 2 : 0;
}

void ButtonCanvas::Event_Paint(fw::Graphics& g) {
  if (hasBackground) {
    g.ForeColor = backColor;
    g.FillRect(0, 0, Width(), Height());
  }
  g.TextSize = 11;
  g.ForeColor = IsEnabled ? fw::RGB(0, 0, 0) : fw::DisabledTextColor();
  // Measured and widened before anything is placed, since the picture and the caption are both
  // centred on Width().
  const int tw = g.StringWidth(buttonText);
  // A button widens to fit its caption and never narrows.
  if (Width() < tw) SetWidth(tw);
  const fw::Ref<fw::Picture>& pic = iconState == 2 ? iconMouseDown : iconState == 1 ? iconMouseEnter : iconNormal;
  if (pic) g.DrawPicture(*pic, PictureLeft(), 0);
  // The baseline is raised by the descent: a text height of 14 with an ascent of 11 puts it 3
  // pixels above the bottom edge.
  const int x = (Width() - tw) / 2, baseline = Height() - (g.TextHeight() - g.TextAscent());
  // The grey copy goes down first, one pixel lower, so the black caption drawn after it lies on
  // top with a shadow.
  if (iconState == 2 && IsEnabled) {
    g.ForeColor = fw::RGB(128, 128, 128);
    g.DrawString(buttonText, x, baseline + 1, Width(), true);
    g.ForeColor = fw::RGB(0, 0, 0);
  }
  g.DrawString(buttonText, x, baseline, Width(), true);
}

bool ButtonCanvas::Hit(int32_t x, int32_t y, bool wholeControl) const {
  if (!iconNormal || !iconMask) return false;
  // Kept fractional, unlike PictureLeft. With a control 101 wide and an icon and mask of 64,
  // offset is 18.5 and x = 82 passes the region test, but mx is 82 - 18 = 64, which the mask
  // bounds check then refuses.
  const double offset = (Width() - iconNormal->Width()) / 2.0;
  const bool inRegion = wholeControl ? (x > 0 && x < Width() && y > 0 && y < Height())
                                     : (x > offset && x < Width() - offset && y > 0 && y < iconNormal->Height());
  if (!inRegion) return false;
  // The same whole-pixel rule as painting; a point off the mask is off the shape.
  const int mx = x - PictureLeft();
  if (mx < 0 || y < 0 || mx >= iconMask->Width() || y >= iconMask->Height()) return false;
  return Red(iconMask->RGBSurface().Pixel(mx, y)) < 250;
}

void ButtonCanvas::Event_MouseMove(int32_t x, int32_t y) {
  if (!IsEnabled) return;
  iconState = Hit(x, y, false) ? 1 : 0;
  Refresh();
}

bool ButtonCanvas::Event_MouseDown(int32_t x, int32_t y) {
  if (!IsEnabled || !Hit(x, y, false)) return false;
  iconState = 2;
  Refresh();
  return true;
}

// A release off the shape drops the click. Action comes last, so a handler that disables the
// button does not have its state overwritten here.
void ButtonCanvas::Event_MouseUp(int32_t x, int32_t y) {
  if (!IsEnabled) return;
  const bool clicked = Hit(x, y, true);
  iconState = clicked ? 1 : 0;
  Refresh();
  if (clicked && Action) Action();
}

void ButtonCanvas::Event_MouseExit() {
  if (!IsEnabled) return;
  iconState = 0;
  Refresh();
}
