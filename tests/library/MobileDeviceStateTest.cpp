// The bridge's state is one object: its names are its members, so that one
// assignment puts every one of them back as at program start.
#include "library/MobileDeviceState.h"

#include <gtest/gtest.h>

namespace {

TEST(MobileDeviceStateTest, TheBridgesNamesAreItsStateAndAResetIsOneAssignment) {
  MobileDevice::connected = MobileDevice::databaseReady = MobileDevice::PhotoLibraryIsSQL = true;
  MobileDevice::displayiPhoneBuffer = false;
  MobileDevice::copyRefused = "Photos.sqlite (3.2 GB) was not copied";
  MobileDevice::ModelName = "iPhone1,2";
  MobileDevice::currFileSize = 28800;
  MobileDevice::FSFreeBytes = 1024;
  EXPECT_TRUE(MobileDevice::state.connected);
  EXPECT_EQ(MobileDevice::state.ModelName, "iPhone1,2");

  MobileDevice::state = MobileDeviceState();
  EXPECT_FALSE(MobileDevice::connected);
  EXPECT_FALSE(MobileDevice::databaseReady);
  EXPECT_FALSE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_TRUE(MobileDevice::displayiPhoneBuffer);
  EXPECT_EQ(MobileDevice::copyRefused, "");
  EXPECT_EQ(MobileDevice::ModelName, "");
  EXPECT_EQ(MobileDevice::currFileSize, 0);
  EXPECT_EQ(MobileDevice::FSFreeBytes, 0u);
}

}  // namespace
