#pragma once
// The program's push button: a picture with a caption under it, darker while
// the mouse is over it and darker still while pressed, faded while disabled.
// It takes clicks only on the visible shape of its picture and raises Action
// when clicked. The mouse-over and pressed pictures, the shape mask (when the
// window gives none) and the faded mask are made once, when it opens.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"
#include "ui/DoubleBufferCanvas.h"

class ButtonCanvas : public DoubleBufferCanvas {
 public:
  ButtonCanvas(fw::Window& parent, int left, int top, int width, int height);
  ~ButtonCanvas() override;

  // Raised to the window: Open before the pictures are made (its handler
  // supplies picture, mask and caption), Action after a click.
  std::function<void()> Open;
  std::function<void()> Action;

  fw::Ref<fw::Picture> iconNormal;
  fw::Ref<fw::Picture> iconMouseEnter;
  fw::Ref<fw::Picture> iconMouseDown;
  bool hasBackground = false;
  fw::Color backColor = 0;
  std::string buttonText = "Name";
  // Black where the button is, white where it is transparent.
  fw::Ref<fw::Picture> iconMask;

  void Event_Open() override;
  void Event_Paint(fw::Graphics& g);
  void Event_MouseExit();
  void Event_MouseUp(int32_t x, int32_t y);
  void Event_MouseMove(int32_t x, int32_t y);
  bool Event_MouseDown(int32_t x, int32_t y);
  void enableButton(bool b);
  void SetupButton(bool rebuildStates, bool rebuildMask);

  // 0 normal, 1 mouse over, 2 pressed.
  int32_t IconState() const { return iconState; }
  bool ButtonEnabled() const { return IsEnabled; }

 private:
  // The point lies on the picture's shape and in the region (the picture's,
  // or with wholeControl the control's). The mask is never read outside itself.
  bool Hit(int32_t x, int32_t y, bool wholeControl) const;
  // Where the picture starts across the control; painting and hits agree.
  int32_t PictureLeft() const;
  void SetStateMasks(const fw::Picture& mask);

  int32_t iconState = 0;
  fw::Ref<fw::Picture> iconmaskENB;
  bool IsEnabled = true;
};
