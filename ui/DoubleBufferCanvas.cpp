#include "ui/DoubleBufferCanvas.h"

#include <memory>

#include "framework/core/System.h"

DoubleBufferCanvas::DoubleBufferCanvas(fw::Window& parent, int left, int top, int width, int height)
    : fw::Canvas(parent, left, top, width, height) {
  fw::Canvas::Paint = [this](fw::Graphics& g) { Event_Paint(g); };
}

DoubleBufferCanvas::~DoubleBufferCanvas() = default;

void DoubleBufferCanvas::Event_Open() {
  int32_t version = 0;
  // The buffer is for systems before 10.0; a query that fails leaves it off.
  if (fw::System::Gestalt("sysv", version)) mDoubleBuffer = version < 0x1000;
  if (mDoubleBuffer) {
    // The buffer covers the whole control: nothing of the window need show under it.
    EraseBackground = false;
    SetOpaque(true);
  }
  if (Open) Open();
}

void DoubleBufferCanvas::Event_Paint(fw::Graphics& g) {
  if (!mDoubleBuffer) {
    if (Paint) Paint(g);
    return;
  }
  CheckBackBuffer();
  if (!mBackBuffer) return;
  fw::Graphics& buffer = mBackBuffer->Graphics();
  buffer.ForeColor = fw::FillColor();
  buffer.FillRect(0, 0, Width(), Height());
  buffer.ForeColor = 0;
  if (Paint) Paint(buffer);
  // Only the top-left part the window drew into, at its own scale: a buffer
  // larger than the control is never squeezed into it.
  g.DrawPicture(*mBackBuffer, 0, 0, Width(), Height(), 0, 0, Width(), Height());
}

void DoubleBufferCanvas::Refresh() { fw::Canvas::Refresh(false); }

void DoubleBufferCanvas::CheckBackBuffer() {
  if (!mBackBuffer || mBackBuffer->Width() < Width() || mBackBuffer->Height() < Height())
    mBackBuffer = Width() > 0 && Height() > 0 ? std::make_shared<fw::Picture>(Width(), Height()) : nullptr;
}
