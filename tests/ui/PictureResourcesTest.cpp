/*
 * Checks that the picture accessors read from the folder KESTROVA_APP_DIR names, give null while
 * it has no resources, and try again on the next call. The test starts with an empty temporary
 * folder, then links the source tree's resources into it. From then on repeated calls must hand
 * out one shared object.
 */
#include "ui/PictureResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/paint/Picture.h"

namespace {

// One test: the accessors cache for the whole process.
TEST(PictureResourcesTest, LoadOnFirstUseRetryAfterFailureAndShareTheObject) {
  char tmpl[] = "/tmp/kp-res-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("KESTROVA_APP_DIR", dir.c_str(), 1);

  // No resource folder yet: nothing, and nothing cached.
  EXPECT_EQ(iconback(), nullptr);
  EXPECT_EQ(iconback(), nullptr);

  ASSERT_EQ(std::system(("ln -s '" KESTROVA_SOURCE_DIR "/resources' '" + dir + "/resources'").c_str()), 0);
  fw::Ref<fw::Picture> first = iconback();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(iconback(), first);
  // The mask is made through one reference and looked for through another call, so a copy per call
  // would fail here.
  first->Mask();
  EXPECT_TRUE(iconback()->HasMask());

  fw::Ref<fw::Picture> (*accessors[])() = {
      back_32,    back_32_mask,   forwd_32,      forwd_32_mask,      save_32,       save_32_mask,    skipb_16,
      skipb_16_mask, skipf_16,    skipf_16_mask, CheckBoxF,          CheckBoxF_Mask, CheckBoxT,      CheckBoxT_Mask,
      CheckBoxTF, image_16,       image_16_mask, photoalbum_16,      photoalbum_16_mask, CopyButtonPNG, EjectButtonPNG,
      RefreshButtonPNG, SettingButtonPNG, iconback, iconbackMask};
  for (auto* get : accessors) {
    auto pic = get();
    ASSERT_NE(pic, nullptr);
    EXPECT_GT(pic->Width(), 0);
  }
  // A picture and its mask are the same size.
  EXPECT_EQ(CheckBoxT()->Width(), CheckBoxT_Mask()->Width());
  EXPECT_EQ(skipb_16()->Height(), skipb_16_mask()->Height());
  unsetenv("KESTROVA_APP_DIR");
  // rm removes the link itself without following it, so the source tree's resources stay.
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
