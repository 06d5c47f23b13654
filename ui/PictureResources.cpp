/*
 * Loads the program's pictures on demand and draws its icon. Each accessor owns a static slot and
 * passes it to Load, which opens the file only while the slot is empty, so later calls share one
 * picture object. DrawProgramIcon uses two of these accessors and combines their pictures.
 */
#include "ui/PictureResources.h"

#include "framework/core/FolderItem.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"

namespace {

// Fills an empty slot from the resource folder; a failure leaves it empty.
fw::Ref<fw::Picture> Load(fw::Ref<fw::Picture>& slot, const char* fileName) {
  // A missing folder, file or picture leaves the slot null, and callers must be ready for a null
  // result.
  if (!slot) {
    if (auto folder = fw::SpecialFolder::Resources()) {
      if (auto file = folder->Child(fileName)) slot = fw::Picture::Open(*file);
    }
  }
  return slot;
}

}  // namespace

// One cache slot per picture.
#define KESTROVA_PICTURE(name, file)     \
  fw::Ref<fw::Picture> name() {          \
    static fw::Ref<fw::Picture> slot;    \
    return Load(slot, file);             \
  }

// Each expansion defines a separate function, which is what gives every picture its own static
// slot; the names must match the header's declarations.
KESTROVA_PICTURE(back_32, "back_32.png")
KESTROVA_PICTURE(back_32_mask, "back_32_mask.png")
KESTROVA_PICTURE(forwd_32, "forwd_32.png")
KESTROVA_PICTURE(forwd_32_mask, "forwd_32_mask.png")
KESTROVA_PICTURE(save_32, "save_32.png")
KESTROVA_PICTURE(save_32_mask, "save_32_mask.png")
KESTROVA_PICTURE(skipb_16, "skipb_16.png")
KESTROVA_PICTURE(skipb_16_mask, "skipb_16_mask.png")
KESTROVA_PICTURE(skipf_16, "skipf_16.png")
KESTROVA_PICTURE(skipf_16_mask, "skipf_16_mask.png")
KESTROVA_PICTURE(CheckBoxF, "CheckBoxF.png")
KESTROVA_PICTURE(CheckBoxF_Mask, "CheckBoxF_Mask.png")
KESTROVA_PICTURE(CheckBoxT, "CheckBoxT.png")
KESTROVA_PICTURE(CheckBoxT_Mask, "CheckBoxT_Mask.png")
KESTROVA_PICTURE(CheckBoxTF, "CheckBoxTF.png")
KESTROVA_PICTURE(image_16, "image_16.png")
KESTROVA_PICTURE(image_16_mask, "image_16_mask.png")
KESTROVA_PICTURE(photoalbum_16, "photoalbum_16.png")
KESTROVA_PICTURE(photoalbum_16_mask, "photoalbum_16_mask.png")
KESTROVA_PICTURE(CopyButtonPNG, "Copy Button.png")
KESTROVA_PICTURE(EjectButtonPNG, "Eject Button.png")
KESTROVA_PICTURE(RefreshButtonPNG, "Refresh Button.png")
KESTROVA_PICTURE(SettingButtonPNG, "Setting Button.png")
KESTROVA_PICTURE(iconback, "iconback.png")
KESTROVA_PICTURE(iconbackMask, "iconbackMask.png")

#undef KESTROVA_PICTURE

void DrawProgramIcon(fw::Graphics& g, int width, int height) {
  fw::Ref<fw::Picture> icon = iconback();
  fw::Ref<fw::Picture> mask = iconbackMask();
  if (!icon) return;
  if (mask) {
    // This writes into the mask of the shared cached icon, so the change outlasts the call.
    // Without a mask picture the icon is drawn as loaded.
    if (fw::Ref<fw::Picture> m = icon->Mask()) m->Graphics().DrawPicture(*mask, 0, 0);
  }
  // One size that is not positive is enough to drop scaling: 32 by 0 draws the icon at its own
  // size.
  if (width <= 0 || height <= 0)
    g.DrawPicture(*icon, 0, 0);
  else
    g.DrawPicture(*icon, 0, 0, width, height, 0, 0, icon->Width(), icon->Height());
}
