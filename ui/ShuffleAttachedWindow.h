#pragma once
// A notice that the device is an iPod shuffle, which holds no photos. It has
// no buttons: the user closes it with its close box.
#include "framework/widgets/Label.h"
#include "framework/widgets/Window.h"

class ShuffleAttachedWindow : public fw::Window {
 public:
  ShuffleAttachedWindow();

  // The implicit instance, made and shown (without waiting) on first use.
  static ShuffleAttachedWindow& Instance();
  static bool Exists();

  fw::Label StaticText1;  // the body
  fw::Label StaticText2;  // the heading
};
