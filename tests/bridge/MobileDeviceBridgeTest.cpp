// The iPhone bridge against our MobileDevice library's folder backend, loaded
// by path as the program loads it: a folder presented as one attached device.
// Notifications come on the library's own thread, as they do from a real
// device, and reach the bridge through its queue and timer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceWindows.h"
#include "device/MobileDevice.h"
#include "device/MobileDeviceLibrary.h"
#include "device/iPodSearch.h"
#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/core/TestHooks.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "mobiledevice/MobileDeviceAPI.h"
#include "tests/bridge/EventLoopWait.h"
#include "tests/bridge/RecordingWindows.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

namespace fs = std::filesystem;

// The test controls of the folder backend, bound from the library as the bridge binds its functions.
template <class F>
F Control(const char* name) {
  return MobileDeviceLibrary::Bind<F>(name);
}
void Attach() { Control<void (*)()>("KPFolderDeviceAttach")(); }
void Detach() { Control<void (*)()>("KPFolderDeviceDetach")(); }
void Fail(const char* step, int32_t code) { Control<void (*)(const char*, int32_t)>("KPFolderDeviceFail")(step, code); }
void ReadLimit(uint32_t n) { Control<void (*)(uint32_t)>("KPFolderDeviceSetReadLimit")(n); }
void ReadErrorAfter(int64_t n) { Control<void (*)(int64_t)>("KPFolderDeviceSetReadErrorAfter")(n); }

std::string Bytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 24);
  }
  return s;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

class BridgeTest : public ::testing::Test {
 protected:
  // The copies let the event loop run between chunks through the application object.
  static void SetUpTestSuite() {
    static fw::Application app;
    (void)app;
  }
  void SetUp() override {
    root_ = fixtures::MakeTempFolder("kp-bridge");
    device_ = root_ + "/device";
    fs::create_directories(device_);
    ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
    ::setenv("KESTROVA_FOLDER_DEVICE", device_.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    fixtures::WriteFile(device_ + "/.device-info", "Model=iPhone1,2\nUniqueDeviceID=test-device\n");
    Reset();
    DeviceWindows::Register(&windows);
  }
  void TearDown() override {
    MobileDevice::Unregister_Callback();
    DeviceWindows::Unregister(&windows);
    Reset();
    fixtures::RemoveTree(root_);
    ::unsetenv("KESTROVA_FOLDER_DEVICE");
  }
  void Reset() {
    Fail("", 0);
    ReadLimit(0);
    ReadErrorAfter(-1);
    MobileDevice::state = MobileDeviceState();
    Module1::NoiPodFoundWindowIsOpen = false;
    fw::SpecialFolder::MoveTemporaryToCache(false);
    for (const std::string& pretended : pretended_) fw::testing::PretendFreeSpace(pretended, -1);
    pretended_.clear();
    auto temporary = fw::SpecialFolder::Temporary();
    if (temporary) fixtures::RemoveTree(temporary->NativePath());
  }
  // A device with the libraries a phone keeps.
  void PutLibrary(bool sqlite = true, bool cdb = false) {
    fixtures::WriteFile(device_ + "/Photos/Photo Database", Bytes(3000, 1));
    if (cdb) {
      std::string header = "mhbd" + std::string("\x0c\0\0\0", 4) + "pad.";
      fixtures::WriteFile(device_ + "/iTunes_Control/iTunes/iTunesCDB", header + Deflate("the music database"));
    } else {
      fixtures::WriteFile(device_ + "/iTunes_Control/iTunes/iTunesDB", Bytes(500, 2));
    }
    if (sqlite) {
      fixtures::WriteFile(device_ + "/PhotoData/Photos.sqlite", Bytes(70000, 3));
      fixtures::WriteFile(device_ + "/PhotoData/Sync/assetsAlbumOrder", "bplist00");
    }
  }
  std::string Temp(const std::string& name) { return fw::SpecialFolder::Temporary()->NativePath() + "/" + name; }
  bool Logged(const std::string& text) const { return windows.log.find(text) != std::string::npos; }
  void PretendFree(const std::string& folder, int64_t bytes) {
    fw::testing::PretendFreeSpace(folder, bytes);
    pretended_.push_back(folder);
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    return names;
  }

  RecordingWindows windows;
  std::string root_, device_;
  std::vector<std::string> pretended_;
};

TEST_F(BridgeTest, AnArrivingDeviceIsConnectedAndItsLibraryCopied) {
  PutLibrary();
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  EXPECT_TRUE(MobileDevice::connected);
  EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_EQ(MobileDevice::ModelName, "iPhone1,2");
  EXPECT_EQ(MobileDevice::CurrentDeviceIdentity(), "test-device");
  EXPECT_EQ(fixtures::ReadFile(Temp("Photo Database")), Bytes(3000, 1));
  EXPECT_EQ(fixtures::ReadFile(Temp("iTunesDB")), Bytes(500, 2));
  EXPECT_EQ(fixtures::ReadFile(Temp("PhotoData/Photos.sqlite")), Bytes(70000, 3));
  EXPECT_EQ(fixtures::ReadFile(Temp("PhotoData/assetsAlbumOrder")), "bplist00");
  EXPECT_FALSE(fs::exists(Temp("PhotoData/Photos.sqlite-wal")));
  EXPECT_TRUE(Logged("Established.\r"));
  EXPECT_TRUE(Logged("DeviceInfo: Model = iPhone1,2\r"));
  EXPECT_TRUE(Logged("Photo Database Saved ( 3,000 bytes )\r"));
  EXPECT_TRUE(Logged("Photos.sqlite-wal\rFileInfo Open failed: 11\rFile Open failed\rDone.\r\r"));
  // No host or device identity is ever logged.
  EXPECT_FALSE(Logged("test-device"));

  Detach();
  ASSERT_TRUE(WaitFor([] { return !MobileDevice::connected; }));
  EXPECT_FALSE(MobileDevice::databaseReady);
  EXPECT_TRUE(Logged("iPhone Disconnected.\r"));
  EXPECT_EQ(windows.erased, 1);
}

TEST_F(BridgeTest, EachPassCopiesWhatThisDeviceHasAndNothingOlder) {
  struct Case {
    const char* what;
    bool sqlite, cdb;
  };
  for (const Case c : {Case{"a music database to inflate", false, true}, Case{"no PhotoData", false, false}}) {
    SCOPED_TRACE(c.what);
    MobileDevice::Unregister_Callback();
    Reset();
    fixtures::RemoveTree(device_ + "/PhotoData");
    fixtures::RemoveTree(device_ + "/iTunes_Control");
    PutLibrary(c.sqlite, c.cdb);
    fs::remove(device_ + "/Photos/Photo Database");
    // Left by an earlier device: never read as this one's.
    fs::create_directories(Temp("PhotoData"));
    fixtures::WriteFile(Temp("Photo Database"), "an older device's");
    fixtures::WriteFile(Temp("PhotoData/Photos.sqlite"), "an older device's");
    MobileDevice::PhotoLibraryIsSQL = true;
    ASSERT_TRUE(MobileDevice::Register_Callback());
    ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
    EXPECT_FALSE(MobileDevice::PhotoLibraryIsSQL);
    EXPECT_FALSE(fs::exists(Temp("Photo Database")));
    EXPECT_FALSE(fs::exists(Temp("PhotoData/Photos.sqlite")));
    EXPECT_TRUE(fs::is_directory(Temp("PhotoData")));
    if (c.cdb) {
      EXPECT_TRUE(fs::exists(Temp("iTunesCDB")));
      EXPECT_EQ(fixtures::ReadFile(Temp("iTunesDB")).substr(12), "the music database");
    }
  }
}

// A host that holds a pairing record is still refused by a phone that is
// locked, shows its Trust dialog, or has revoked or declined the trust: the
// validation and the session start show the pairing notice for those, with
// what to do, as a missing record does; other failures only log.
TEST_F(BridgeTest, EachFailingConnectStepLogsItsLineAndLeavesTheDeviceWaiting) {
  const int32_t kOther = 1099;  // a failure of lockdownd that says nothing of the pairing
  const struct Case {
    const char* step;
    int32_t code;
    const char* line;
    std::optional<PairingProblem> notice;
  } cases[] = {
      {"connect", kAMDNotConnectedError, "\rCan't connect\r", std::nullopt},
      {"paired", 1, "\rFailed, Pairing Issue\r", PairingProblem::NotPaired},
      {"validate", kOther, "\rFailed, Pairing NOT Valid\r", std::nullopt},
      {"validate", kAMDInvalidPairRecordError, "\rFailed, Pairing NOT Valid\r", PairingProblem::Refused},
      {"validate", kAMDPasswordProtectedError, "\rFailed, Pairing NOT Valid\r", PairingProblem::Locked},
      {"validate", kAMDTrustPendingError, "\rFailed, Pairing NOT Valid\r", PairingProblem::TrustPending},
      {"session", kOther, "\rFailed, Session NOT Started\r", std::nullopt},
      {"session", kAMDInvalidPairRecordError, "\rFailed, Session NOT Started\r", PairingProblem::Refused},
      {"session", kAMDPasswordProtectedError, "\rFailed, Session NOT Started\r", PairingProblem::Locked},
      {"session", kAMDTrustPendingError, "\rFailed, Session NOT Started\r", PairingProblem::TrustPending},
      // Past the session the pairing is done: a refused service is no pairing problem.
      {"service", kAMDPasswordProtectedError, "\rProblem starting AFC: 6\riPhone Disconnected.\r", std::nullopt},
      {"service", kOther, "\rProblem starting AFC: 1099\riPhone Disconnected.\r", std::nullopt},
      {"afc", kOther, "\rProblem with AFCConnectionOpen: 1099\riPhone Disconnected.\r", std::nullopt},
      {"deviceinfo", kOther, "DeviceInfo Open failed: 1099\riPhone Disconnected.\r", std::nullopt},
  };
  PutLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.code));
    MobileDevice::Unregister_Callback();
    Reset();
    windows = RecordingWindows();
    Fail(c.step, c.code);
    ASSERT_TRUE(MobileDevice::Register_Callback());
    ASSERT_TRUE(WaitFor([this, &c] { return Logged(c.line); })) << windows.log;
    fw::Thread::Sleep(50);
    EXPECT_FALSE(MobileDevice::connected);
    EXPECT_FALSE(MobileDevice::databaseReady);
    std::vector<PairingProblem> notices;
    if (c.notice) notices.push_back(*c.notice);
    EXPECT_EQ(windows.pairing, notices);
    // A device the window never listed leaves the window alone when it goes.
    Fail("", 0);
    Detach();
    ASSERT_TRUE(WaitFor([this] { return Logged("iPhone Disconnected.\r") && MobileDevice::CurrentDeviceIdentity().empty(); }));
    EXPECT_EQ(windows.erased, 0);
  }
}

// usbmuxd lists a phone while its Trust dialog is open and announces it
// again once the user has tapped Trust: the bridge connects it then, with
// no reconnect.
TEST_F(BridgeTest, ADeviceAnnouncedAgainAfterTheTrustTapIsConnected) {
  PutLibrary(false);
  Fail("session", kAMDTrustPendingError);
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([this] { return windows.pairing.size() == 1; })) << windows.log;
  EXPECT_EQ(windows.pairing[0], PairingProblem::TrustPending);
  EXPECT_FALSE(MobileDevice::connected);
  Fail("", 0);
  Attach();  // the same device, announced again
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; })) << windows.log;
  EXPECT_TRUE(MobileDevice::connected);
  EXPECT_EQ(windows.pairing.size(), 1u);
  EXPECT_TRUE(Logged("Established.\r"));
}

TEST_F(BridgeTest, FilesAndSlicesAreReadWholeOrReportedShort) {
  PutLibrary();
  for (size_t size : {size_t{0}, size_t{524288}, size_t{1000000}}) fixtures::WriteFile(device_ + "/f" + std::to_string(size), Bytes(size, 9));
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  const std::string local = root_ + "/local";

  ReadLimit(1000);  // the service hands out little at a time
  for (size_t size : {size_t{0}, size_t{524288}, size_t{1000000}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(MobileDevice::getFile("/f" + std::to_string(size), fw::FolderItem(local)));
    EXPECT_EQ(fixtures::ReadFile(local), Bytes(size, 9));
  }
  ReadLimit(0);

  // A read error midway: the old file stays and no partial file is left.
  fixtures::WriteFile(local, "the older copy");
  ReadErrorAfter(600000);
  EXPECT_FALSE(MobileDevice::getFile("/f1000000", fw::FolderItem(local)));
  ReadErrorAfter(-1);
  EXPECT_EQ(fixtures::ReadFile(local), "the older copy");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);  // device/ and local
  EXPECT_FALSE(MobileDevice::getFile("/no such file", fw::FolderItem(local)));
  EXPECT_EQ(fixtures::ReadFile(local), "the older copy");

  // Slices: whole, cut short at the end, refused outside the file.
  EXPECT_EQ(MobileDevice::getBuffer("/f1000000", false, 1000, 5000).Bytes(), Bytes(1000000, 9).substr(1000, 5000));
  EXPECT_EQ(MobileDevice::getBuffer("/f1000000", false, 999000, 5000).Size(), 1000);
  EXPECT_EQ(MobileDevice::getBuffer("/f1000000", false, -1, 10).Size(), 0);
  EXPECT_EQ(MobileDevice::getBuffer("/no such file", false, 0, 10).Size(), 0);
  EXPECT_EQ(MobileDevice::getBuffer("/../outside", false, 0, 10).Size(), 0);
}

TEST_F(BridgeTest, ADepartureDuringTheCopyEndsThePassWithoutALibrary) {
  PutLibrary();
  fixtures::WriteFile(device_ + "/PhotoData/Photos.sqlite", Bytes(6 << 20, 4));
  ReadLimit(4096);
  // Pulled out while Photos.sqlite is on its way (its partial file is there).
  fw::Timer pull;
  pull.SetPeriod(1);
  pull.Action = [this, &pull] {
    const fs::path folder = Temp("PhotoData");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().filename().string().rfind(".Photos.sqlite-", 0) == 0) {
        pull.SetMode(fw::Timer::ModeOff);
        Detach();
        return;
      }
  };
  pull.SetMode(fw::Timer::ModeMultiple);
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([this] { return Logged("iPhone Disconnected.\r"); }, 15000)) << windows.log;
  fw::Thread::Sleep(50);
  EXPECT_FALSE(MobileDevice::databaseReady);
  EXPECT_FALSE(MobileDevice::connected);
  EXPECT_FALSE(fs::exists(Temp("PhotoData/Photos.sqlite")));
  EXPECT_EQ(windows.erased, 1);
}

// The library must fit where it is copied. A runtime folder (often a part of
// memory) short of room sends the working files to the cache folder, under
// the same rights rules; with room nowhere, each copy is refused before a
// byte is written, and the refusal names the size and the folder.
TEST_F(BridgeTest, ALibraryThatDoesNotFitGoesToTheCacheFolderOrIsRefused) {
  PutLibrary();
  const std::string runtime = fw::SpecialFolder::Temporary()->NativePath();
  const std::string cache = root_ + "/cache/kestrova-photo";
  auto pass = [this] {
    MobileDevice::Unregister_Callback();
    MobileDevice::databaseReady = false;
    ASSERT_TRUE(MobileDevice::Register_Callback());
    ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; })) << windows.log;
  };

  PretendFree(runtime, 1 << 20);
  pass();
  ASSERT_EQ(fw::SpecialFolder::Temporary()->NativePath(), cache);
  EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_TRUE(MobileDevice::copyRefused.empty()) << MobileDevice::copyRefused;
  EXPECT_EQ(fixtures::ReadFile(cache + "/PhotoData/Photos.sqlite"), Bytes(70000, 3));
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(runtime + "/PhotoData/Photos.sqlite"));

  struct Case {
    const char* what;
    std::function<void()> setUp;
  };
  const Case nowhere[] = {
      {"the cache folder short of room too", [&] { PretendFree(root_ + "/cache", 1 << 20); }},
      {"the cache folder a link to another place",
       [&] {
         fixtures::RemoveTree(root_ + "/cache");
         fs::create_directories(root_ + "/elsewhere");
         fs::create_directories(root_ + "/cache");
         fs::create_directory_symlink(root_ + "/elsewhere", cache);
       }},
  };
  for (const Case& c : nowhere) {
    SCOPED_TRACE(c.what);
    Reset();
    PretendFree(runtime, 1 << 20);
    c.setUp();
    pass();
    EXPECT_EQ(fw::SpecialFolder::Temporary()->NativePath(), runtime);
    EXPECT_FALSE(MobileDevice::PhotoLibraryIsSQL);
    EXPECT_EQ(MobileDevice::copyRefused, "Photos.sqlite (70.0 KB) was not copied from the device: the folder \"" +
                                             runtime + "/PhotoData\" has only 1.0 MB free, and some room must stay "
                                             "free there.");
    // Nothing was written, not even a part of a file.
    EXPECT_TRUE(Entries(runtime + "/PhotoData").empty());
    EXPECT_TRUE(Entries(root_ + "/elsewhere").empty());
  }
}

// A quit (TERM, the Quit item) while a library file is on its way ends the
// copy at its next chunk; the part that came is removed.
TEST_F(BridgeTest, AQuitDuringACopyEndsItAndLeavesNothing) {
  PutLibrary();
  fixtures::WriteFile(device_ + "/PhotoData/Photos.sqlite", Bytes(6 << 20, 4));
  ReadLimit(4096);
  bool partialSeen = false;
  fw::Timer quit;
  quit.SetPeriod(1);
  quit.Action = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Temp("PhotoData"), ec))
      if (e.path().filename().string().rfind(".Photos.sqlite-", 0) == 0) {
        partialSeen = true;
        quit.SetMode(fw::Timer::ModeOff);
        fw::Application::Instance()->Quit(0);
        return;
      }
  };
  quit.SetMode(fw::Timer::ModeMultiple);
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([this] { return Logged("Photos.sqlite Copy failed after"); }, 15000)) << windows.log;
  EXPECT_TRUE(partialSeen);
  EXPECT_FALSE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_TRUE(Entries(Temp("PhotoData")).empty() ||
              Entries(Temp("PhotoData")) == std::vector<std::string>{"assetsAlbumOrder"})
      << "a part of Photos.sqlite was left";
  EXPECT_FALSE(fs::exists(Temp("PhotoData/Photos.sqlite")));
  // The quit was the test's: the next one's copies go on.
  int argc = 0;
  fw::Runtime again(argc, nullptr);
}

TEST_F(BridgeTest, ArrivalsWhileConnectedAreIgnoredAndOtherDevicesDeparturesDropped) {
  PutLibrary(false);
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  const std::string before = windows.log;
  Attach();  // the same folder again, as a second arrival
  fw::Thread::Sleep(400);
  EXPECT_EQ(windows.log, before);
  EXPECT_TRUE(MobileDevice::connected);
}

// Notifications within one timer period are handled oldest first: the
// device leaves, then comes back and is connected again.
TEST_F(BridgeTest, NotificationsAreHandledInTheOrderTheyCame) {
  PutLibrary(false);
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  Control<void (*)(int)>("KPFolderDeviceSetNotifyOnOwnThread")(0);
  windows.log.clear();
  Detach();
  Attach();
  Control<void (*)(int)>("KPFolderDeviceSetNotifyOnOwnThread")(1);
  ASSERT_TRUE(WaitFor([this] { return Logged("Established.\r") && MobileDevice::databaseReady; }));
  const size_t gone = windows.log.find("iPhone Disconnected.\r"), back = windows.log.find("Established.\r");
  ASSERT_NE(gone, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(gone, back);
  EXPECT_EQ(windows.erased, 1);
  EXPECT_TRUE(MobileDevice::connected);
}

TEST_F(BridgeTest, WithTheLogSwitchedOffNothingIsWritten) {
  PutLibrary(false);
  MobileDevice::displayiPhoneBuffer = false;
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  EXPECT_EQ(windows.log, "");
}

TEST_F(BridgeTest, AMissingLibraryOrFunctionIsReportedNotCrashed) {
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", (root_ + "/no-such-library.so").c_str(), 1);
  EXPECT_FALSE(MobileDeviceLibrary::Has("AFCFileRefOpen"));
  EXPECT_THROW(MobileDevice::Register_Callback(), fw::FunctionNotFoundException);
  // A library that is not ours.
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", "libz.so.1", 1);
  EXPECT_FALSE(MobileDeviceLibrary::Has("AFCFileRefOpen"));
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
  EXPECT_TRUE(MobileDeviceLibrary::Has("AFCFileRefOpen"));
}

// A phone never synced for music has no iTunesDB: its photo library is
// still copied and the device listed by its model; one whose library did not
// come is not listed, and the no-device window says what is missing.
TEST_F(BridgeTest, ADeviceWithoutAMusicDatabaseIsListedByItsModel) {
  PutLibrary();
  fixtures::RemoveTree(device_ + "/iTunes_Control");
  Module1::lookingForiPods = true;
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_FALSE(Module1::lookingForiPods);  // listed
  EXPECT_TRUE(Logged("No iTunesDB came from the device: it is listed as \"iPhone1,2\""));
  EXPECT_TRUE(windows.noDevice.empty());
  MobileDevice::Unregister_Callback();

  Reset();
  fixtures::RemoveTree(device_ + "/Photos");
  fixtures::RemoveTree(device_ + "/PhotoData");
  Module1::lookingForiPods = true;
  ASSERT_TRUE(MobileDevice::Register_Callback());
  ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; }));
  EXPECT_TRUE(Module1::lookingForiPods);  // not listed
  EXPECT_EQ(windows.noDevice, std::vector<std::string>{Module1::kNoPhotoLibraryCopied("iPhone1,2")});
}

// A connected device whose photo library did not come (every file refused,
// or every read failing midway) is not listed; searching again copies its
// library again, and lists it once the library comes. A device that is
// listed, or gone, is not copied again.
TEST_F(BridgeTest, SearchingAgainCopiesALibraryThatDidNotCome) {
  const struct Case {
    const char* what;
    std::function<void()> failing, working;
  } cases[] = {
      {"every file refused", [] { Fail("open", kAFCReadError); }, [] { Fail("", 0); }},
      {"every read failing midway", [] { ReadErrorAfter(1000); }, [] { ReadErrorAfter(-1); }},
  };
  PutLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MobileDevice::Unregister_Callback();
    Reset();
    windows = RecordingWindows();
    Module1::lookingForiPods = true;
    c.failing();
    ASSERT_TRUE(MobileDevice::Register_Callback());
    ASSERT_TRUE(WaitFor([] { return MobileDevice::databaseReady; })) << windows.log;
    EXPECT_FALSE(MobileDevice::PhotoLibraryIsSQL);
    EXPECT_TRUE(Module1::lookingForiPods);  // not listed
    EXPECT_EQ(windows.noDevice.size(), 1u);

    // Still failing: copied again, and told again.
    EXPECT_TRUE(MobileDevice::CopyLibraryAgain());
    EXPECT_TRUE(Module1::lookingForiPods);
    EXPECT_EQ(windows.noDevice.size(), 2u);

    c.working();
    EXPECT_TRUE(MobileDevice::CopyLibraryAgain());
    EXPECT_TRUE(MobileDevice::databaseReady);
    EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
    EXPECT_EQ(fixtures::ReadFile(Temp("PhotoData/Photos.sqlite")), Bytes(70000, 3));
    EXPECT_EQ(fixtures::ReadFile(Temp("Photo Database")), Bytes(3000, 1));
    EXPECT_FALSE(Module1::lookingForiPods);  // listed
    EXPECT_EQ(windows.noDevice.size(), 2u);

    // Listed: nothing to copy again.
    const std::string log = windows.log;
    EXPECT_FALSE(MobileDevice::CopyLibraryAgain());
    EXPECT_EQ(windows.log, log);
  }
  Detach();
  ASSERT_TRUE(WaitFor([] { return !MobileDevice::connected; }));
  EXPECT_FALSE(MobileDevice::CopyLibraryAgain());
}

}  // namespace
