// The bridge over our MobileDevice library's real backend (libimobiledevice,
// libusbmuxd), against a stand-in usbmuxd whose phone answers as a current
// iPhone does, TLS session and file service included: a phone still asking
// whether to trust this computer, the Trust tap, the copy of its library,
// and the cable pulled while the library is listed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "device/DeviceWindows.h"
#include "device/MobileDevice.h"
#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/bridge/EventLoopWait.h"
#include "tests/bridge/RecordingWindows.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/mobiledevice/StandInUsbmuxd.h"

namespace {

const std::string kPhone = "00008101-000A1B2C3D4E5F60";

std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + (i >> 11));
  return s;
}

class BridgeUsbmuxdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static fw::Application app;
    (void)app;
  }
  void SetUp() override {
    ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
    ::unsetenv("KESTROVA_FOLDER_DEVICE");
    ::setenv("USBMUXD_SOCKET_ADDRESS", usbmuxd.Address().c_str(), 1);
    MobileDevice::state = MobileDeviceState();
    Module1::NoiPodFoundWindowIsOpen = false;
    if (auto temporary = fw::SpecialFolder::Temporary()) fixtures::RemoveTree(temporary->NativePath());
    DeviceWindows::Register(&windows);
  }
  void TearDown() override {
    MobileDevice::Unregister_Callback();  // before the stand-in goes
    DeviceWindows::Unregister(&windows);
  }
  bool Logged(const std::string& text) const { return windows.log.find(text) != std::string::npos; }
  std::string Temp(const std::string& name) { return fw::SpecialFolder::Temporary()->NativePath() + "/" + name; }

  StandInUsbmuxd usbmuxd;
  RecordingWindows windows;
};

TEST_F(BridgeUsbmuxdTest, ThePhoneIsReadOnceTrustedAndItsUnplugEndsOnlyTheListing) {
  StandInPhone phone;
  phone.files = {
      {"/Photos/Photo Database", Bytes(3000, 1)},
      {"/iTunes_Control/iTunes/iTunesDB", Bytes(500, 2)},
      {"/PhotoData/Photos.sqlite", Bytes(600000, 3)},
      {"/PhotoData/Sync/assetsAlbumOrder", "bplist00"},
  };
  usbmuxd.SetPhone(kPhone, phone);
  // Listed by usbmuxd while it asks its user whether to trust this computer.
  const uint32_t id = usbmuxd.Attach(kPhone);
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &before), 0);

  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([this] { return windows.pairing.size() == 1; })) << windows.log;
  EXPECT_EQ(windows.pairing[0], PairingProblem::NotPaired);
  EXPECT_TRUE(Logged("\rFailed, Pairing Issue\r"));
  EXPECT_FALSE(MobileDevice::connected);

  // The user taps Trust: usbmuxd keeps the new record and says "Paired".
  usbmuxd.SetPairRecord(kPhone, true);
  usbmuxd.SendPaired(id);
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }, 10000)) << windows.log;
  EXPECT_TRUE(MobileDevice::connected);
  EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_EQ(windows.pairing.size(), 1u);
  EXPECT_TRUE(Logged("Established.\r"));
  EXPECT_EQ(MobileDevice::ModelName, "iPhone14,2");
  EXPECT_EQ(MobileDevice::CurrentDeviceIdentity(), kPhone);
  // Byte for byte (compared whole, never printed).
  const std::pair<const char*, const char*> copies[] = {
      {"Photo Database", "/Photos/Photo Database"},
      {"iTunesDB", "/iTunes_Control/iTunes/iTunesDB"},
      {"PhotoData/Photos.sqlite", "/PhotoData/Photos.sqlite"},
      {"PhotoData/assetsAlbumOrder", "/PhotoData/Sync/assetsAlbumOrder"},
  };
  for (const auto& [local, remote] : copies)
    EXPECT_TRUE(fixtures::ReadFile(Temp(local)) == phone.files[remote]) << local;
  const std::string slice = MobileDevice::getBuffer("/PhotoData/Photos.sqlite", false, 599000, 5000).Bytes();
  EXPECT_EQ(slice.size(), 1000u);
  EXPECT_TRUE(slice == phone.files["/PhotoData/Photos.sqlite"].substr(599000));
  // The phone's and the host's identities stay out of the log.
  EXPECT_FALSE(Logged(kPhone));
  EXPECT_FALSE(Logged("STAND-IN"));

  // Listed for a while: lockdownd drops the idle session's connection. Then
  // the cable is pulled, and closing the session writes to a closed socket.
  usbmuxd.DropConnections(kPhone);
  ASSERT_TRUE(WaitFor([this] { return usbmuxd.OpenConnections(kPhone) == 0; }));
  usbmuxd.Detach(id);
  ASSERT_TRUE(WaitFor([this] { return !MobileDevice::connected && Logged("iPhone Disconnected.\r"); })) << windows.log;
  EXPECT_FALSE(MobileDevice::databaseReady);
  EXPECT_EQ(windows.erased, 1);
  EXPECT_TRUE(MobileDevice::CurrentDeviceIdentity().empty());
  MobileDevice::Unregister_Callback();
  struct sigaction now {};
  ::sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
