#pragma once
// Drawing into a picture or a control being painted.
#include <memory>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/Object.h"

namespace fw {

class Picture;

class Graphics {
 public:
  struct Impl;
  explicit Graphics(std::unique_ptr<Impl> impl);
  ~Graphics();

  Color ForeColor = 0;
  std::string TextFont = "System";
  int TextSize = 12;  // pixels; 0 means the font's own size (11 for "SmallSystem", else 12)
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  int Width() const;
  int Height() const;

  // Covers exactly width x height pixels from (x, y).
  void FillRect(int x, int y, int width, int height);
  // A 1-pixel frame inside the bounds.
  void DrawRect(int x, int y, int width, int height);
  // Both end points are drawn.
  void DrawLine(int x1, int y1, int x2, int y2);
  void FillOval(int x, int y, int width, int height);
  // At natural size, or the source rectangle into the destination rectangle.
  void DrawPicture(const Picture& pic, int x, int y);
  void DrawPicture(const Picture& pic, int x, int y, int destWidth, int destHeight,
                   int srcX, int srcY, int srcWidth, int srcHeight);
  // Text at a baseline; with width > 0 text wider than that is cut between
  // characters, or with condense shortened and ended with an ellipsis.
  void DrawString(const std::string& text, int x, int y, int width = 0, bool condense = false);
  int StringWidth(const std::string& text);
  int TextHeight();
  int TextAscent();
  void ClearRect(int x, int y, int width, int height);
  void DrawOval(int x, int y, int width, int height);
  // Rounded rectangles; arcWidth and arcHeight are the corner ovals' sizes.
  void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight);
  void DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight);
  // One pixel; reading is for graphics of a picture (a canvas reads black).
  Color Pixel(int x, int y);
  void SetPixel(int x, int y, Color c);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The platform's colours: the window background and disabled text.
Color FillColor();
Color DisabledTextColor();

}  // namespace fw
