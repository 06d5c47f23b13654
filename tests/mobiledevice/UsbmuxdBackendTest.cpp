// The real backend (libimobiledevice, libusbmuxd) against a stand-in usbmuxd
// whose devices answer as phones do, TLS session included: what a real
// iPhone does that the folder backend cannot show. libusbmuxd is pointed at
// the stand-in's private socket; the system's usbmuxd is never reached.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mobiledevice/MobileDeviceAPI.h"
#include "tests/mobiledevice/StandInUsbmuxd.h"

namespace {

// UDIDs as usbmuxd names phones of today and of old.
const std::string kPhone = "00008101-000A1B2C3D4E5F60";
const std::string kOtherPhone = "0123456789abcdef0123456789abcdef01234567";
// A phone of the system version given, refusing the requests named with their errors.
StandInPhone PhoneOf(const std::string& productVersion, std::map<std::string, std::string> errors = {}) {
  StandInPhone phone;
  phone.productVersion = productVersion;
  phone.errors = std::move(errors);
  return phone;
}
// One more phone of today for each case of a table.
std::string PhoneNumber(int n) { return "00008101-000A1B2C3D4E5F" + std::to_string(10 + n); }

bool Has(const std::vector<std::string>& requests, const std::string& request) {
  return std::find(requests.begin(), requests.end(), request) != requests.end();
}

std::string IdentifierOf(am_device* device) {
  char buffer[64] = {0};
  AMDeviceCopyDeviceIdentifier(device, buffer, sizeof buffer);
  return buffer;
}

class UsbmuxdBackendTest : public ::testing::Test {
 protected:
  struct Notice {
    am_device* device;
    uint32_t msg;
    std::string identifier;
  };

  void SetUp() override {
    ::unsetenv("KESTROVA_FOLDER_DEVICE");
    ::setenv("USBMUXD_SOCKET_ADDRESS", usbmuxd.Address().c_str(), 1);
    usbmuxd.SetPairRecord(kPhone, true);
    usbmuxd.SetPairRecord(kOtherPhone, true);
  }
  void TearDown() override {
    Unsubscribe();
    std::vector<Notice> kept;
    {
      std::lock_guard<std::mutex> lock(mutex);
      kept.swap(notices);
    }
    for (const Notice& n : kept)
      if (n.msg == ADNCI_MSG_CONNECTED) AMDeviceRelease(n.device);
  }

  static void OnNotice(const am_device_notification_callback_info* info, void* context) {
    auto* self = static_cast<UsbmuxdBackendTest*>(context);
    // Arrivals are kept until the end of the test (TearDown releases them).
    if (info->msg == ADNCI_MSG_CONNECTED) AMDeviceRetain(info->dev);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->notices.push_back(Notice{info->dev, info->msg, IdentifierOf(info->dev)});
  }
  void Subscribe() { ASSERT_EQ(AMDeviceNotificationSubscribe(OnNotice, 0, 0, this, &subscription), kAMDSuccess); }
  void Unsubscribe() {
    if (subscription) {
      EXPECT_EQ(AMDeviceNotificationUnsubscribe(subscription), kAMDSuccess);
    }
    subscription = nullptr;
  }
  int Count(uint32_t msg, const std::string& identifier = kPhone) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(notices.begin(), notices.end(),
                                          [&](const Notice& n) { return n.msg == msg && n.identifier == identifier; }));
  }
  // The device of the n-th arrival of identifier (1 is the first), once it came.
  am_device* Arrival(int n, const std::string& identifier = kPhone) {
    if (!StandInUsbmuxd::WaitUntil([&] { return Count(ADNCI_MSG_CONNECTED, identifier) >= n; })) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    for (const Notice& notice : notices)
      if (notice.msg == ADNCI_MSG_CONNECTED && notice.identifier == identifier && --n == 0) return notice.device;
    return nullptr;
  }
  bool Departed(int n = 1, const std::string& identifier = kPhone) {
    return StandInUsbmuxd::WaitUntil([&] { return Count(ADNCI_MSG_DISCONNECTED, identifier) >= n; });
  }
  // Libusbmuxd hands on usbmuxd's messages in order: once a later phone has
  // arrived, whatever came before it has been dealt with.
  void Settle() {
    const int arrived = Count(ADNCI_MSG_CONNECTED, kOtherPhone), departed = Count(ADNCI_MSG_DISCONNECTED, kOtherPhone);
    const uint32_t marker = usbmuxd.Attach(kOtherPhone);
    ASSERT_NE(Arrival(arrived + 1, kOtherPhone), nullptr);
    usbmuxd.Detach(marker);
    ASSERT_TRUE(Departed(departed + 1, kOtherPhone));
  }
  // The phone plugged in, subscribed to: the device of its arrival.
  am_device* PlugIn() {
    usbmuxd.Attach(kPhone);
    Subscribe();
    return Arrival(1);
  }
  // Drops the reference the arrival's notice took.
  void Forget(am_device* device) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      notices.erase(std::find_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.device == device; }));
    }
    AMDeviceRelease(device);
  }
  void Establish(am_device* device) {
    ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
    ASSERT_NE(AMDeviceIsPaired(device), 0);
    ASSERT_EQ(AMDeviceValidatePairing(device), kAMDSuccess);
    ASSERT_EQ(AMDeviceStartSession(device), kAMDSuccess);
  }

  StandInUsbmuxd usbmuxd;
  am_device_notification* subscription = nullptr;
  std::mutex mutex;
  std::vector<Notice> notices;
};

TEST_F(UsbmuxdBackendTest, AnArrivingPhoneIsValidatedByItsSessionAndOnlyTheSessionStaysOpen) {
  am_device* device = PlugIn();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(IdentifierOf(device), kPhone);
  Establish(device);
  // A phone of today has no ValidatePair: the session is the check.
  const auto requests = usbmuxd.Requests(kPhone);
  EXPECT_FALSE(Has(requests, "ValidatePair"));
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "StartSession"), 1);
  EXPECT_FALSE(Has(requests, "Pair"));
  // The plain connection of the connect is closed once the session runs.
  EXPECT_TRUE(StandInUsbmuxd::WaitUntil([&] { return usbmuxd.OpenConnections(kPhone) == 1; }));
  EXPECT_EQ(usbmuxd.ConnectionsMade(kPhone), 2);
  EXPECT_EQ(AMDeviceStopSession(device), kAMDSuccess);
  EXPECT_EQ(AMDeviceDisconnect(device), kAMDSuccess);
  EXPECT_TRUE(Has(usbmuxd.Requests(kPhone), "StopSession"));
  EXPECT_TRUE(StandInUsbmuxd::WaitUntil([&] { return usbmuxd.OpenConnections(kPhone) == 0; }));
}

TEST_F(UsbmuxdBackendTest, ValidatePairIsSentOnlyToSystemsBelowSeven) {
  using Requests = std::vector<std::string>;
  const Requests old{"ValidatePair"}, current{"StartSession"};
  const struct {
    const char* productVersion;
    Requests validation;  // what the validation asks, of these two
  } cases[] = {
      {"3.1.3", old},
      {"6.1.6", old},
      {"7.0", current},
      {"7.1.2", current},
      {"10.3.4", current},
      {"17.4", current},
      // The session's handshake (libimobiledevice's) takes a phone that
      // names no version for an old one and asks it too.
      {"", {"ValidatePair", "StartSession"}},
  };
  Subscribe();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.productVersion);
    const std::string udid = PhoneNumber(n++);
    usbmuxd.SetPhone(udid, PhoneOf(c.productVersion));
    usbmuxd.SetPairRecord(udid, true);
    const uint32_t id = usbmuxd.Attach(udid);
    am_device* device = Arrival(1, udid);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
    usbmuxd.ClearRequests(udid);
    EXPECT_EQ(AMDeviceValidatePairing(device), kAMDSuccess);
    Requests asked;
    for (const std::string& r : usbmuxd.Requests(udid))
      if (r == "ValidatePair" || r == "StartSession") asked.push_back(r);
    EXPECT_EQ(asked, c.validation);
    // Either way the session (TLS 1.0 for the old ones) comes up, once.
    EXPECT_EQ(AMDeviceStartSession(device), kAMDSuccess);
    const auto all = usbmuxd.Requests(udid);
    EXPECT_EQ(std::count(all.begin(), all.end(), "StartSession"), 1);
    EXPECT_EQ(AMDeviceStopSession(device), kAMDSuccess);
    EXPECT_EQ(AMDeviceDisconnect(device), kAMDSuccess);
    usbmuxd.Detach(id);
    EXPECT_TRUE(Departed(1, udid));
  }
}

TEST_F(UsbmuxdBackendTest, EachRefusalOfThePairingHasItsOwnCode) {
  const struct {
    const char* what;
    const char* productVersion;
    const char* request;
    const char* error;
    int32_t code;
  } cases[] = {
      {"locked with a passcode", "17.4", "StartSession", "PasswordProtected", kAMDPasswordProtectedError},
      {"Trust dialog still open", "17.4", "StartSession", "PairingDialogResponsePending", kAMDTrustPendingError},
      {"trust revoked on the phone", "17.4", "StartSession", "InvalidHostID", kAMDInvalidPairRecordError},
      {"trust declined", "17.4", "StartSession", "UserDeniedPairing", kAMDInvalidPairRecordError},
      {"an old phone that forgot this host", "6.1.6", "ValidatePair", "InvalidHostID", kAMDInvalidPairRecordError},
      {"an old phone, locked", "6.1.6", "ValidatePair", "PasswordProtected", kAMDPasswordProtectedError},
  };
  Subscribe();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string udid = PhoneNumber(n++);
    usbmuxd.SetPhone(udid, PhoneOf(c.productVersion, {{c.request, c.error}}));
    usbmuxd.SetPairRecord(udid, true);
    const uint32_t id = usbmuxd.Attach(udid);
    am_device* device = Arrival(1, udid);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
    EXPECT_NE(AMDeviceIsPaired(device), 0);
    EXPECT_EQ(AMDeviceValidatePairing(device), c.code);
    EXPECT_FALSE(Has(usbmuxd.Requests(udid), "Pair"));
    EXPECT_EQ(AMDeviceDisconnect(device), kAMDSuccess);
    usbmuxd.Detach(id);
    EXPECT_TRUE(Departed(1, udid));
  }

  // No record on this host: nothing is asked of the phone that would pair it.
  usbmuxd.SetPairRecord(kPhone, false);
  usbmuxd.Attach(kPhone);
  am_device* device = Arrival(1);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
  EXPECT_EQ(AMDeviceIsPaired(device), 0);
  EXPECT_EQ(AMDeviceValidatePairing(device), kAMDInvalidPairRecordError);
  EXPECT_EQ(AMDeviceStartSession(device), kAMDInvalidPairRecordError);
  EXPECT_FALSE(Has(usbmuxd.Requests(kPhone), "Pair"));
  EXPECT_FALSE(Has(usbmuxd.Requests(kPhone), "StartSession"));
}

TEST_F(UsbmuxdBackendTest, AConnectionUsbmuxdRefusesLeavesTheDeviceUnconnected) {
  am_device* device = PlugIn();
  ASSERT_NE(device, nullptr);
  usbmuxd.RefuseConnections(true);
  EXPECT_EQ(AMDeviceConnect(device), kAMDNotConnectedError);
  EXPECT_EQ(AMDeviceIsPaired(device), 0);
  EXPECT_EQ(AMDeviceValidatePairing(device), kAMDNotConnectedError);
  EXPECT_EQ(AMDeviceStartSession(device), kAMDNotConnectedError);
  EXPECT_EQ(usbmuxd.ConnectionsMade(kPhone), 0);
  // Refused after a connect that worked: not connected either.
  usbmuxd.RefuseConnections(false);
  ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
  usbmuxd.RefuseConnections(true);
  EXPECT_EQ(AMDeviceConnect(device), kAMDNotConnectedError);
  EXPECT_EQ(AMDeviceIsPaired(device), 0);
  EXPECT_EQ(AMDeviceValidatePairing(device), kAMDNotConnectedError);
  usbmuxd.RefuseConnections(false);
  Establish(device);
}

// usbmuxd lists a phone while it still asks its user whether to trust this
// computer, and says "Paired" once the user has tapped Trust.
TEST_F(UsbmuxdBackendTest, PairedAfterAPendingTrustAnnouncesTheSameDeviceAgain) {
  usbmuxd.SetPairRecord(kPhone, false);
  const uint32_t id = usbmuxd.Attach(kPhone);
  const uint32_t wifi = usbmuxd.Attach(kPhone, StandInUsbmuxd::Link::Network);
  Subscribe();
  am_device* device = Arrival(1);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
  EXPECT_EQ(AMDeviceIsPaired(device), 0);
  EXPECT_EQ(AMDeviceDisconnect(device), kAMDSuccess);

  // A Paired of the network entry, or of an entry usbmuxd never listed, is no news.
  usbmuxd.SendPaired(wifi);
  usbmuxd.SendPaired(id + 100);
  Settle();
  EXPECT_EQ(Count(ADNCI_MSG_CONNECTED), 1);

  usbmuxd.SetPairRecord(kPhone, true);
  usbmuxd.SendPaired(id);
  EXPECT_EQ(Arrival(2), device);
  EXPECT_EQ(Count(ADNCI_MSG_DISCONNECTED), 0);
  Establish(device);
}

// The program must outlive a device that goes while its session is open:
// closing the session then writes to a connection usbmuxd has closed.
TEST_F(UsbmuxdBackendTest, AConnectionThatWentWhileTheSessionWasOpenEndsWithoutSigpipe) {
  const struct {
    const char* what;
    bool unplug;              // else lockdownd's idle time-out closes the connections
    bool releasedBeforehand;  // the last reference goes on the library's own thread
    bool stopSession;         // else it goes with the disconnect, or with the last release
  } ways[] = {
      {"unplugged, then the session stopped", true, false, true},
      {"timed out by lockdownd, then disconnected", false, false, false},
      {"unplugged while only the notice held it", true, true, false},
      {"unplugged, then the last reference released", true, false, false},
  };
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &before), 0);
  Subscribe();
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string udid = PhoneNumber(n++);
    usbmuxd.SetPairRecord(udid, true);
    const uint32_t id = usbmuxd.Attach(udid);
    am_device* device = Arrival(1, udid);
    ASSERT_NE(device, nullptr);
    Establish(device);
    if (way.releasedBeforehand) Forget(device);
    if (way.unplug) {
      usbmuxd.Detach(id);
      ASSERT_TRUE(Departed(1, udid));
    } else {
      usbmuxd.DropConnections(udid);
    }
    ASSERT_TRUE(StandInUsbmuxd::WaitUntil([&] { return usbmuxd.OpenConnections(udid) == 0; }));
    const int32_t gone = way.unplug ? kAMDNotConnectedError : kAMDSuccess;
    if (way.stopSession) {
      EXPECT_EQ(AMDeviceStopSession(device), gone);
    }
    if (!way.releasedBeforehand && !way.unplug) {
      EXPECT_EQ(AMDeviceDisconnect(device), gone);
    }
    if (!way.releasedBeforehand && way.unplug && !way.stopSession) {
      Forget(device);
      EXPECT_EQ(AMDeviceCopyDeviceIdentifier(device, nullptr, 0), 0u);  // freed, and closed with it
    }
    if (!way.unplug) {
      usbmuxd.Detach(id);
      ASSERT_TRUE(Departed(1, udid));
    }
  }
  // Ending the events joins the library's thread: whatever it closed is closed.
  Unsubscribe();
  // Still here, the host's disposition as it was, and nothing left pending.
  struct sigaction now {};
  ::sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  ::sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(UsbmuxdBackendTest, AfterResubscribingTheDeviceHasOneLiveHandle) {
  am_device* first = PlugIn();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(AMDeviceConnect(first), kAMDSuccess);
  Unsubscribe();
  Subscribe();
  am_device* again = Arrival(2);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  // Nothing would have told the first handle's holder of a departure.
  EXPECT_EQ(AMDeviceConnect(first), kAMDNotConnectedError);
  EXPECT_EQ(AMDeviceIsPaired(first), 0);
  EXPECT_EQ(AMDeviceDisconnect(first), kAMDNotConnectedError);
  EXPECT_EQ(IdentifierOf(first), kPhone);  // still a handle while held
  Establish(again);
}

// A phone on the same Wi-Fi is listed by usbmuxd a second time, as a network
// entry with its own DeviceID: only the USB entry is the device.
TEST_F(UsbmuxdBackendTest, ANetworkEntryOfThePhoneIsNoSecondDevice) {
  const uint32_t usb = usbmuxd.Attach(kPhone);
  const uint32_t wifi = usbmuxd.Attach(kPhone, StandInUsbmuxd::Link::Network);
  Subscribe();
  am_device* device = Arrival(1);
  ASSERT_NE(device, nullptr);
  Settle();
  EXPECT_EQ(Count(ADNCI_MSG_CONNECTED), 1);

  // The network entry leaving is no departure: the device stays, over USB.
  usbmuxd.Detach(wifi);
  Settle();
  EXPECT_EQ(Count(ADNCI_MSG_DISCONNECTED), 0);
  Establish(device);
  const auto targets = usbmuxd.ConnectTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_TRUE(std::all_of(targets.begin(), targets.end(), [&](uint32_t t) { return t == usb; }));
  EXPECT_EQ(AMDeviceStopSession(device), kAMDSuccess);
  EXPECT_EQ(AMDeviceDisconnect(device), kAMDSuccess);

  // Back on the Wi-Fi, then the cable pulled: one departure, and the
  // network entry left over is not the device.
  usbmuxd.Attach(kPhone, StandInUsbmuxd::Link::Network);
  Settle();
  EXPECT_EQ(Count(ADNCI_MSG_CONNECTED), 1);
  usbmuxd.Detach(usb);
  ASSERT_TRUE(Departed());
  EXPECT_EQ(AMDeviceConnect(device), kAMDNotConnectedError);

  // Plugged in again: a new device.
  usbmuxd.Attach(kPhone);
  am_device* back = Arrival(2);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, device);
  Establish(back);
}

// lockdownd drops a connection left idle (the user took a while with the
// pairing window): a later connect must not go on with the dead one.
TEST_F(UsbmuxdBackendTest, AConnectAfterLockdowndDroppedTheLastOneStartsAfresh) {
  usbmuxd.SetPhone(kPhone, PhoneOf("6.1.6"));  // validated on the plain connection
  am_device* device = PlugIn();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
  usbmuxd.DropConnections(kPhone);
  ASSERT_TRUE(StandInUsbmuxd::WaitUntil([&] { return usbmuxd.OpenConnections(kPhone) == 0; }));
  ASSERT_EQ(AMDeviceConnect(device), kAMDSuccess);
  EXPECT_EQ(usbmuxd.ConnectionsMade(kPhone), 2);
  Establish(device);
  EXPECT_TRUE(StandInUsbmuxd::WaitUntil([&] { return usbmuxd.OpenConnections(kPhone) == 1; }));
}

}  // namespace
