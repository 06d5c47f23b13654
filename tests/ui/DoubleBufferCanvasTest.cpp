// The main window's canvas: its Open and Paint events, the back buffer of
// systems before 10.0, and its repaint without erasing.
#include "ui/DoubleBufferCanvas.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"

namespace {

class Host : public fw::Window {
 public:
  Host() : canvas(*this, 10, 10, 300, 200) {
    SetWidth(400);
    SetHeight(300);
  }
  DoubleBufferCanvas canvas;
};

class DoubleBufferCanvasTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("KESTROVA_SYSTEM_VERSION");
    Drop();
  }
  // A closed window goes the framework's way: deleted once the event loop is back at its top level.
  void Drop() {
    if (host) host->Close();
    fw::DeferDelete(std::move(host));
    fw::Thread::Sleep(0);
  }
  // A window whose canvas opens on a system of that version ("" for ours).
  Host& Make(const char* version) {
    if (*version) ::setenv("KESTROVA_SYSTEM_VERSION", version, 1);
    host = std::make_unique<Host>();
    host->canvas.Open = [this] { ++opens; };
    host->Open();
    return *host;
  }
  std::unique_ptr<Host> host;
  int opens = 0;
};

TEST_F(DoubleBufferCanvasTest, BufferedOnlyBeforeTenZero) {
  const struct {
    const char* version;
    bool buffered;
  } cases[] = {{"", false}, {"10.5.8", false}, {"10.0.0", false}, {"9.2.2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Host& h = Make(c.version);
    EXPECT_EQ(h.canvas.DoubleBuffered(), c.buffered);
    // Buffered, the control never erases; else erasing stays as laid out.
    EXPECT_EQ(h.canvas.EraseBackground, !c.buffered);
    EXPECT_EQ(opens, 1);
    Drop();
    opens = 0;
    ::unsetenv("KESTROVA_SYSTEM_VERSION");
  }
}

TEST_F(DoubleBufferCanvasTest, WindowPaintsIntoTheControlsOwnGraphics) {
  Host& h = Make("");
  int paints = 0;
  h.canvas.Paint = [&](fw::Graphics& g) {
    ++paints;
    g.ForeColor = 0xFF0000;
    g.FillRect(0, 0, 300, 200);
  };
  fw::Ref<fw::Picture> shot = h.canvas.Grab();
  ASSERT_TRUE(shot);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(shot->RGBSurface().Pixel(150, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(h.canvas.BackBuffer(), nullptr);
}

TEST_F(DoubleBufferCanvasTest, BufferedPaintShowsTheFillColourAndKeepsALargerBuffer) {
  Host& h = Make("9.2.2");
  // No Paint handler: the buffer's fill colour is all there is.
  fw::Ref<fw::Picture> shot = h.canvas.Grab();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->RGBSurface().Pixel(5, 5) & 0xFFFFFF, fw::FillColor() & 0xFFFFFF);
  ASSERT_NE(h.canvas.BackBuffer(), nullptr);
  EXPECT_EQ(h.canvas.BackBuffer()->Width(), 300);

  // Shrunk, it paints through the old buffer; grown past it, it gets a new one.
  h.canvas.SetWidth(200);
  h.canvas.SetHeight(100);
  h.canvas.Grab();
  EXPECT_EQ(h.canvas.BackBuffer()->Width(), 300);
  EXPECT_EQ(h.canvas.BackBuffer()->Height(), 200);
  h.canvas.SetWidth(300);
  h.canvas.SetHeight(201);
  h.canvas.Grab();
  EXPECT_EQ(h.canvas.BackBuffer()->Width(), 300);
  EXPECT_EQ(h.canvas.BackBuffer()->Height(), 201);

  // The window draws in black on the buffer unless it says otherwise.
  fw::Color seen = 1;
  h.canvas.Paint = [&](fw::Graphics& g) { seen = g.ForeColor; };
  h.canvas.Grab();
  EXPECT_EQ(seen, 0u);
}

}  // namespace
