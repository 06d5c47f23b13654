#pragma once
// The program's pictures, loaded from the resource folder on first use and
// kept for the run; a picture that fails to load is tried again next time.
#include "framework/core/Object.h"

namespace fw {
class Graphics;
class Picture;
}

fw::Ref<fw::Picture> back_32();  // "back_32.png"
fw::Ref<fw::Picture> back_32_mask();  // "back_32_mask.png"
fw::Ref<fw::Picture> forwd_32();  // "forwd_32.png"
fw::Ref<fw::Picture> forwd_32_mask();  // "forwd_32_mask.png"
fw::Ref<fw::Picture> save_32();  // "save_32.png"
fw::Ref<fw::Picture> save_32_mask();  // "save_32_mask.png"
fw::Ref<fw::Picture> skipb_16();  // "skipb_16.png"
fw::Ref<fw::Picture> skipb_16_mask();  // "skipb_16_mask.png"
fw::Ref<fw::Picture> skipf_16();  // "skipf_16.png"
fw::Ref<fw::Picture> skipf_16_mask();  // "skipf_16_mask.png"
fw::Ref<fw::Picture> CheckBoxF();  // "CheckBoxF.png"
fw::Ref<fw::Picture> CheckBoxF_Mask();  // "CheckBoxF_Mask.png"
fw::Ref<fw::Picture> CheckBoxT();  // "CheckBoxT.png"
fw::Ref<fw::Picture> CheckBoxT_Mask();  // "CheckBoxT_Mask.png"
fw::Ref<fw::Picture> CheckBoxTF();  // "CheckBoxTF.png"
fw::Ref<fw::Picture> image_16();  // "image_16.png"
fw::Ref<fw::Picture> image_16_mask();  // "image_16_mask.png"
fw::Ref<fw::Picture> photoalbum_16();  // "photoalbum_16.png"
fw::Ref<fw::Picture> photoalbum_16_mask();  // "photoalbum_16_mask.png"
fw::Ref<fw::Picture> CopyButtonPNG();  // "Copy Button.png"
fw::Ref<fw::Picture> EjectButtonPNG();  // "Eject Button.png"
fw::Ref<fw::Picture> RefreshButtonPNG();  // "Refresh Button.png"
fw::Ref<fw::Picture> SettingButtonPNG();  // "Setting Button.png"
fw::Ref<fw::Picture> iconback();  // "iconback.png"
fw::Ref<fw::Picture> iconbackMask();  // "iconbackMask.png"

// The program's icon, through its mask (drawn into it again at every call),
// at (0, 0) in width x height (the art's own size when 0); nothing when
// the art cannot be loaded, so the erased background shows.
void DrawProgramIcon(fw::Graphics& g, int width = 0, int height = 0);
