// The device-tool shells: the file-transfer tool's requests and how its
// replies drive the flags and the database chain (played by the test, and
// once against the real tools over the folder device), and the watcher's
// departure.
#include "device/iPhoneShell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceWindows.h"
#include "device/iPhoneConShell.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/TestHooks.h"
#include "framework/core/Thread.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using fw::testing::DialogScript;

// Runs the event loop until done() or limitMs; returns done().
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done() && Clock::now() < end) fw::Thread::Sleep(5);
  return done();
}

// The program's folder: KESTROVA_TEST_OUTPUT is <build>/test-output, the
// tools are built into <build>/bin/resources.
std::string ToolsFolder() { return (fs::path(KESTROVA_TEST_OUTPUT).parent_path() / "bin").string(); }

bool ToolsBuilt() {
  for (const char* tool : {"MDShell_kvp", "MDConShell_kvp"})
    if (!fs::exists(ToolsFolder() + "/resources/" + tool)) return false;
  return true;
}

// The device search's part: asks for the music database once the start has
// settled, until the device is found or limitMs.
bool SearchUntilFound(iPhoneShell& shell, const std::function<bool()>& done, int limitMs) {
  bool asked = false;
  return PumpUntil(
      [&] {
        if (!asked && shell.isConnectediPhone && shell.isRegisterediPhone && !shell.connectInProgress &&
            !shell.databaseRequestedMusic && !shell.oldDatabaseRequestedMusic && !shell.databaseRequestedPhoto) {
          shell.GetMusicDatabase();
          asked = true;
        }
        return done();
      },
      limitMs);
}

// What the shells ask of the windows, recorded.
class RecordingWindows : public DeviceWindows {
 public:
  std::string log;
  int pairingNotices = 0, erased = 0;
  std::vector<int> progress;
  bool inPairingNotice = false;

  void AppendToLog(const std::string& m) override { log += m; }
  void InsertAtLogEnd(const std::string& m) override { log += m; }
  void ShowTransferProgress() override {}
  int TransferProgressMaximum() override { return 100; }
  void SetTransferProgress(int value) override { progress.push_back(value); }
  void ShowPairingFailure(PairingProblem) override { ++pairingNotices; }
  void CloseNoDeviceWindow() override {}
  void EraseInterface() override { ++erased; }
  std::vector<std::string> messages;  // each message box, with its text
  void ShowMessage(const std::string& m) override { messages.push_back(m); }
  bool AskYesNo(const std::string&, bool) override { return false; }
};

// The file-transfer shell with the tool played by the test: the lines it
// writes are recorded (and passed on to a real tool when there is one), the
// test feeds the replies.
class PlayedTool : public iPhoneShell {
 public:
  std::vector<std::string> lines;
  int connects = 0;
  bool startsTools = false;  // ConnectiPhone starts the tools from the resources folder
  bool toProcess = false;    // the lines go on to the tool that runs

  void ConnectiPhone() override {
    ++connects;
    if (startsTools) iPhoneShell::ConnectiPhone();
  }
  void Reply(const std::string& chunk) { Event_DataAvailable(chunk); }
  // Lines written since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }

 protected:
  void WriteLine(const std::string& line) override {
    lines.push_back(line);
    if (toProcess) iPhoneShell::WriteLine(line);
  }
};

// A real watcher that counts its starts.
class StartedWatcher : public iPhoneConShell {
 public:
  int starts = 0;
  void ConnectiPhone() override {
    ++starts;
    iPhoneConShell::ConnectiPhone();
  }
};

// A watcher that counts its starts and stops.
class CountingWatcher : public iPhoneConShell {
 public:
  int starts = 0, stops = 0;
  void ConnectiPhone() override { ++starts; }
  void DisconnectiPhone() override { ++stops; }
};

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A compressed music database: its header (length 16 at offset 4), then the
// zlib body.
std::string CompressedDatabase(const std::string& body) {
  std::string header = std::string("mhbd") + std::string("\x10\0\0\0", 4) + std::string(8, '\x01');
  return header + Deflate(body);
}

class DeviceToolShellTest : public ::testing::Test {
 public:
  void SetUp() override {
    Module1::ResetToStartValues();
    MobileDevice::displayiPhoneBuffer = true;
    DialogScript::Clear();
    root_ = fixtures::MakeTempFolder("kp-tool-shell");
    // The working copies go to a folder of this test; no tools unless it puts some there.
    env_.Set("XDG_RUNTIME_DIR", root_ + "/run");
    env_.Set("KESTROVA_APP_DIR", root_ + "/app");
    fs::create_directories(root_ + "/run");
    fs::create_directories(root_ + "/app/resources");
    temp_ = root_ + "/run/kestrova-photo";
    fs::create_directories(temp_);
    ::chmod(temp_.c_str(), 0700);
    DeviceWindows::Register(&windows_);
  }
  void TearDown() override {
    fw::testing::PretendFreeSpace(temp_, -1);
    fw::Thread::Sleep(5);  // what was posted runs while the windows are ours
    DeviceWindows::Unregister(&windows_);
    Module1::ResetToStartValues();
    MobileDevice::displayiPhoneBuffer = true;
    DialogScript::Clear();
    fixtures::RemoveTree(root_);
  }

  // A tool past its handshake with an iPhone: connected, registered, settled.
  void Handshake(PlayedTool& tool) {
    tool.connectInProgress = true;
    tool.Reply("Callback Registered, IDLE... \nestablished.\n");
    tool.Reply("True-Registered\n");
    tool.Reply("Model = iPhone\n");
    ASSERT_TRUE(tool.isConnectediPhone && tool.isRegisterediPhone && !tool.connectInProgress);
    tool.Take();
  }

  std::string Temp(const std::string& name) const { return temp_ + "/" + name; }
  std::string Gfr(const std::string& remote, const std::string& local, int64_t limit) const {
    return "gfr " + remote + " ||| " + Temp(local) + " ||| " + std::to_string(limit);
  }
  std::string MusicRequest() const { return Gfr("/iTunes_Control/iTunes/iTunesCDB", "iTunesCDB", 33554432); }
  std::string OldMusicRequest() const { return Gfr("/iTunes_Control/iTunes/iTunesDB", "iTunesDB", 33554432); }
  std::string PhotoRequest() const { return Gfr("/Photos/Photo Database", "Photo Database", 33554432); }
  std::string PrefsRequest() const { return Gfr("/iTunes_Control/iTunes/iTunesPrefs", "iTunesPrefs", 2097152); }

  // A script in the resources folder, as the tools are found there.
  void PutTool(const std::string& name, const std::string& script) {
    const std::string path = root_ + "/app/resources/" + name;
    fixtures::WriteFile(path, "#!/bin/sh\n" + script);
    ::chmod(path.c_str(), 0755);
  }

  // The real tools over the folder device, started as the device search does.
  std::shared_ptr<iPhoneShell> StartRealTools(const std::string& device) {
    env_.Set("KESTROVA_APP_DIR", ToolsFolder());
    env_.Set("KESTROVA_FOLDER_DEVICE", device);
    Module1::ipSHLCon = std::make_shared<iPhoneConShell>();
    auto shell = std::make_shared<iPhoneShell>();
    Module1::ipSHL = shell;
    shell->ConnectiPhone();
    return shell;
  }

  RecordingWindows windows_;
  ScopedEnv env_;
  std::string root_, temp_;
};

// --- The handshake ---------------------------------------------------------------

TEST_F(DeviceToolShellTest, HandshakeRepliesGiveFlagsAndRequests) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::string> written;  // "PREFS" stands for the preferences download
    bool callback, connected, registered, inProgress;
    std::string name;
  };
  const Case cases[] = {
      {"one marker a read",
       {"Callback Registered, IDLE... \n", "established.\n", "True-Registered\n", "Model = iPhone10,3\n"},
       {"reg afc", "dmodel"}, true, true, true, false, "iPhone"},
      {"all in one read", {"Callback Registered, IDLE... \nestablished.\nTrue-Registered\nModel = iPhone\n"},
       {"reg afc", "dmodel"}, true, true, true, false, "iPhone"},
      {"every marker split between reads",
       {"Callback Regis", "tered, IDLE... \nestab", "lished.\nTrue-", "Registered\nModel = iP", "od touch\n"},
       {"reg afc", "dmodel", "PREFS"}, true, true, true, false, "iPod touch"},
      {"carriage return line ends", {"established.\r\nTrue-Registered\r\nModel = iPhone\r\n"},
       {"reg afc", "dmodel"}, false, true, true, false, "iPhone"},
      {"progress dots and noise around the markers", {"...established.\n", "..\nlog text True-Registered\n"},
       {"reg afc", "dmodel"}, false, true, true, true, ""},
      {"an iPod model that names an iPhone too", {"established.\nTrue-Registered\nModel = iPod Model = iPhone\n"},
       {"reg afc", "dmodel", "PREFS"}, false, true, true, true, "iPod touch"},
      {"a model that is neither", {"established.\nTrue-Registered\nModel = iPad8,1\n"}, {"reg afc", "dmodel"}, false,
       true, true, false, "iOS device"},
      {"registered without asking", {"True-Registered\n"}, {}, false, false, false, true, ""},
      {"a model without asking", {"established.\n", "Model = iPhone\n"}, {"reg afc"}, false, true, false, true, ""},
      {"a marker waits for its line end", {"established."}, {}, false, false, false, true, ""},
      {"established twice", {"established.\n", "established.\n"}, {"reg afc"}, false, true, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayedTool tool;
    tool.connectInProgress = true;  // as ConnectiPhone leaves it
    for (const std::string& chunk : c.chunks) tool.Reply(chunk);
    std::vector<std::string> expected;
    for (const std::string& w : c.written) expected.push_back(w == "PREFS" ? PrefsRequest() : w);
    EXPECT_EQ(tool.lines, expected);
    EXPECT_EQ(tool.callbackRegistered, c.callback);
    EXPECT_EQ(tool.isConnectediPhone, c.connected);
    EXPECT_EQ(tool.isRegisterediPhone, c.registered);
    EXPECT_EQ(tool.connectInProgress, c.inProgress);
    EXPECT_EQ(tool.displayNameMD, c.name);
    EXPECT_EQ(tool.isiPhone, c.name == "iPhone");
  }
}

TEST_F(DeviceToolShellTest, ModelReplyKeepsTheRestOfItsLine) {
  PlayedTool tool;
  tool.Reply("established.\nTrue-Registered\n");
  tool.Reply("Model = iPod touch (5th generation)\nnext line\n");
  EXPECT_EQ(tool.modelStr, "iPod touch (5th generation)");
  // The preferences answer settles the start of an iPod touch.
  tool.connectInProgress = true;
  tool.Reply("File Open Failed\n");
  EXPECT_FALSE(tool.prefsRequested);
  EXPECT_FALSE(tool.connectInProgress);
}

// --- The database chain -------------------------------------------------------

TEST_F(DeviceToolShellTest, DatabaseChainRequestsAndFlags) {
  const std::string body = "mhyp and the records of the database";
  struct Step {
    std::string reply;
    std::function<void(DeviceToolShellTest&)> before;  // what the tool wrote first
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> written;  // MUSIC, OLD, PHOTO stand for those requests
    bool found, presentMusic, connected;
    std::string plainDatabase;  // the iTunesDB copy afterwards
  };
  auto cdb = [&](DeviceToolShellTest& t) { fixtures::WriteFile(t.Temp("iTunesCDB"), CompressedDatabase(body)); };
  auto damagedCdb = [&](DeviceToolShellTest& t) { fixtures::WriteFile(t.Temp("iTunesCDB"), "mhbd\x10 not zlib"); };
  auto plain = [&](DeviceToolShellTest& t) { fixtures::WriteFile(t.Temp("iTunesDB"), "the plain database"); };
  const std::string header = std::string("mhbd") + std::string("\x10\0\0\0", 4) + std::string(8, '\x01');
  const Case cases[] = {
      {"compressed database converted, then the photos",
       {{"Copy Finished. Bytes Copied: 1000\n", cdb}, {"Copy Finished. Bytes Copied: 5000\n", nullptr}},
       {"MUSIC", "PHOTO"}, true, true, true, header + body},
      {"compressed one missing: the plain one",
       {{"File Open Failed\n", nullptr}, {"Copy Finished. Bytes Copied: 18\n", plain},
        {"Copy Finished. Bytes Copied: 5000\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO"}, true, true, true, "the plain database"},
      {"compressed one that does not convert: the plain one",
       {{"Copy Finished. Bytes Copied: 14\n", damagedCdb}, {"Copy Finished. Bytes Copied: 18\n", plain},
        {"Copy Finished. Bytes Copied: 5000\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO"}, true, true, true, "the plain database"},
      {"no music database at all (never synced for music): the photos all the same",
       {{"Failed: Local File NULL\n", nullptr}, {"Copy Failed. ERROR totalread.\n", nullptr},
        {"Copy Finished. Bytes Copied: 5000\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO"}, true, false, true, ""},
      {"neither a music database nor a Photo Database: the tool is stopped",
       {{"Failed: Local File NULL\n", nullptr}, {"File Open Failed\n", nullptr}, {"File Open Failed\n", nullptr},
        {"File Open Failed\n", nullptr}, {"File Open Failed\n", nullptr}, {"File Open Failed\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO", "PHOTO", "PHOTO", "PHOTO", "quit"}, false, false, false, ""},
      {"a count over the limit is a failed copy",
       {{"Copy Finished. Bytes Copied: 33554433\n", cdb}, {"Copy Finished. Bytes Copied: 18\n", plain},
        {"Copy Finished. Bytes Copied: 33554432\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO"}, true, true, true, "the plain database"},
      {"a count that is no number is a failed copy",
       {{"Copy Finished. Bytes Copied: many\n", cdb}, {"Copy Finished. Bytes Copied:18\n", plain},
        {"Copy Finished. Bytes Copied: 0\n", nullptr}},
       {"MUSIC", "OLD", "PHOTO"}, true, true, true, "the plain database"},
      {"the photo database retried three times, then the tool stopped",
       {{"Copy Finished. Bytes Copied: 18\n", plain},
        {"File Open Failed\n", nullptr},
        {"File Open Failed\n", nullptr},
        {"Copy Failed. ERROR totalread.\n", nullptr},
        {"Failed: Local File NULL\n", nullptr}},
       {"MUSIC", "PHOTO", "PHOTO", "PHOTO", "PHOTO", "quit"}, false, true, false, "the plain database"},
      {"the photo database on its second try",
       {{"Copy Finished. Bytes Copied: 18\n", plain}, {"File Open Failed\n", nullptr},
        {"Copy Finished. Bytes Copied: 5000\n", nullptr}},
       {"MUSIC", "PHOTO", "PHOTO"}, true, true, true, "the plain database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module1::MobileDeviceFound = false;
    fs::remove_all(temp_);
    fs::create_directories(temp_);
    PlayedTool tool;
    Handshake(tool);
    tool.GetMusicDatabase();
    for (const Step& s : c.steps) {
      if (s.before) s.before(*this);
      tool.Reply(s.reply);
    }
    std::vector<std::string> expected;
    for (const std::string& w : c.written)
      expected.push_back(w == "MUSIC" ? MusicRequest() : w == "OLD" ? OldMusicRequest() : w == "PHOTO" ? PhotoRequest() : w);
    EXPECT_EQ(tool.lines, expected);
    EXPECT_EQ(Module1::MobileDeviceFound, c.found);
    EXPECT_EQ(tool.databasePresentPhoto, c.found);
    EXPECT_EQ(tool.databasePresentMusic, c.presentMusic);
    EXPECT_EQ(tool.isConnectediPhone, c.connected);
    EXPECT_EQ(tool.callbackRegistered, c.connected);
    EXPECT_FALSE(tool.databaseRequestedMusic || tool.oldDatabaseRequestedMusic || tool.databaseRequestedPhoto);
    EXPECT_EQ(fixtures::ReadFile(Temp("iTunesDB")), c.plainDatabase);
  }
}

TEST_F(DeviceToolShellTest, PhotoDatabaseThatCannotBeCopiedIsReportedOnceUntilOneArrives) {
  PlayedTool tool;
  // Each round: the search starts the tool again and asks; the answers are
  // failures (tries) times, then a success if any is left.
  auto round = [&](int failures) {
    Handshake(tool);
    tool.GetPhotoDatabase();
    for (int i = 0; i < failures; ++i) tool.Reply("File Open Failed\n");
    if (failures <= iPhoneShell::kPhotoDatabaseRetries) tool.Reply("Copy Finished. Bytes Copied: 5000\n");
    fw::Thread::Sleep(5);
  };
  const int allFail = iPhoneShell::kPhotoDatabaseRetries + 1;
  round(allFail);
  EXPECT_FALSE(tool.databaseRequestedPhoto);
  EXPECT_FALSE(tool.isConnectediPhone);  // stopped
  round(allFail);
  ASSERT_EQ(windows_.messages.size(), 1u);
  // It says what the tools can read, and how to read a later device.
  EXPECT_EQ(windows_.messages[0], iPhoneShell::kPhotoDatabaseNotCopied("iPhone"));
  EXPECT_EQ(windows_.messages[0].rfind("The Photo Database could not be copied from the iPhone. ", 0), 0u);
  EXPECT_NE(windows_.messages[0].find("useOldiPhoneInterface"), std::string::npos);
  round(iPhoneShell::kPhotoDatabaseRetries);  // the last try works
  EXPECT_TRUE(Module1::MobileDeviceFound);
  EXPECT_EQ(windows_.messages.size(), 1u);
  round(allFail);
  EXPECT_EQ(windows_.messages.size(), 2u);
}

TEST_F(DeviceToolShellTest, FixedCopiesAreDeletedBeforeTheirRequestEvenWhenNothingIsSent) {
  const struct {
    const char* name;
    void (iPhoneShell::*request)();
  } downloads[] = {
      {"iTunesCDB", &iPhoneShell::GetMusicDatabase},   {"iTunesDB", &iPhoneShell::GetOldMusicDatabase},
      {"Photo Database", &iPhoneShell::GetPhotoDatabase}, {"iTunesPrefs", &iPhoneShell::GetPrefs},
      {"iPhonePlayCounts", &iPhoneShell::GetPlaycounts}, {"OTGPlaylistInfo", &iPhoneShell::GetOTGPlaylistInfo},
  };
  for (const auto& d : downloads) {
    SCOPED_TRACE(d.name);
    fixtures::WriteFile(Temp(d.name), "an old copy");
    PlayedTool tool;
    tool.isConnectediPhone = true;  // not registered yet
    (tool.*d.request)();
    EXPECT_FALSE(fs::exists(Temp(d.name)));
    EXPECT_TRUE(tool.lines.empty());
    EXPECT_FALSE(tool.databaseRequestedMusic || tool.oldDatabaseRequestedMusic || tool.databaseRequestedPhoto ||
                 tool.prefsRequested || tool.pcRequested || tool.otgRequested || tool.timeToDisconnect);
  }
  // Nor the others, and a file copy fails at once.
  PlayedTool tool;
  tool.PutPrefs();
  tool.GetModel();
  tool.getfile("/Photos/Thumbs/F1009_1.ithmb", fw::FolderItem(Temp("thumbs")), 262144000);
  EXPECT_TRUE(tool.lines.empty());
  EXPECT_FALSE(tool.waitingForFile);
  EXPECT_EQ(tool.lastCopyError, 1);
}

TEST_F(DeviceToolShellTest, PlayCountsThenPlaylistInformation) {
  PlayedTool tool;
  Handshake(tool);
  tool.GetPlaycounts();
  EXPECT_TRUE(tool.pcRequested);
  tool.Reply("File Open Failed\n");  // either answer goes on to the playlist information
  EXPECT_FALSE(tool.pcRequested);
  EXPECT_TRUE(tool.otgRequested);
  EXPECT_TRUE(tool.timeToDisconnect);
  tool.Reply("Copy Finished. Bytes Copied: 100\n");
  EXPECT_FALSE(tool.otgRequested);
  EXPECT_FALSE(tool.timeToDisconnect);
  EXPECT_EQ(tool.lines,
            (std::vector<std::string>{Gfr("/iTunes_Control/iTunes/Play Counts", "iPhonePlayCounts", 33554432),
                                      Gfr("/iTunes_Control/iTunes/OTGPlaylistInfo", "OTGPlaylistInfo", 2097152)}));
}

TEST_F(DeviceToolShellTest, PreferencesUploadSendsTheWholeFileAndTellsAFailure) {
  const std::string upload = "pfr " + Temp("iTunesPrefs") + " ||| /iTunes_Control/iTunes/iTunesPrefs ||| 10";
  const struct {
    const char* reply;
    bool failed;
  } cases[] = {
      {"Copy to iPhone Finished. Bytes Copied: 10\n", false},
      {"Copy to iPhone Finished. Bytes Copied: 9\n", true},
      {"File Creation Failed\n", true},
      {"Copy to iPhone Failed. ERROR totalread.\n", true},
      {"Copy Failed. ERROR totalread.\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    PlayedTool tool;
    Handshake(tool);
    fs::remove(Temp("iTunesPrefs"));
    tool.PutPrefs();  // nothing to send
    fixtures::WriteFile(Temp("iTunesPrefs"), "");
    tool.PutPrefs();  // nor an empty file
    EXPECT_TRUE(tool.lines.empty());
    fixtures::WriteFile(Temp("iTunesPrefs"), "0123456789");
    tool.PutPrefs();
    EXPECT_EQ(tool.lines, std::vector<std::string>{upload});
    EXPECT_TRUE(tool.prefsSent);
    tool.Reply("Copy Finished. Bytes Copied: 10\n");  // a download's answer is not the upload's
    EXPECT_TRUE(tool.prefsSent);
    tool.Reply(c.reply);
    EXPECT_FALSE(tool.prefsSent);
    EXPECT_EQ(fixtures::ReadFile(Temp("iTunesPrefs")), "0123456789");
    fw::Thread::Sleep(5);
    const std::vector<std::string> expected =
        c.failed ? std::vector<std::string>{"Error\r\riPod/iTunes Preferences could not be succesfully updated."}
                 : std::vector<std::string>{};
    EXPECT_EQ(windows_.messages, expected);
    windows_.messages.clear();
  }
}

// --- One request at a time ---------------------------------------------------------

TEST_F(DeviceToolShellTest, EachReplyEndsOnlyTheRequestItAnswers) {
  PlayedTool tool;
  tool.isConnectediPhone = true;
  tool.Reply("True-Registered\n");  // not asked for: not taken
  EXPECT_FALSE(tool.isRegisterediPhone);
  tool.Reply("established.\nTrue-Registered\n");
  tool.Take();
  // An iPod touch: its preferences download is outstanding when the search
  // asks for the music database; the answer to the one is not the other's.
  tool.connectInProgress = true;
  tool.Reply("Model = iPod touch\n");
  EXPECT_EQ(tool.Take(), std::vector<std::string>{PrefsRequest()});
  tool.GetMusicDatabase();
  const fw::FolderItem thumbs(Temp("F1009_1.ithmb"));
  tool.getfile("/Photos/Thumbs/F1009_1.ithmb", thumbs, 262144000);
  EXPECT_TRUE(tool.databaseRequestedMusic);
  EXPECT_TRUE(tool.waitingForFile);
  EXPECT_TRUE(tool.lines.empty());  // both wait their turn

  tool.Reply("Copy Finished. Bytes Copied: 200\n");
  EXPECT_FALSE(tool.prefsRequested);
  EXPECT_FALSE(tool.connectInProgress);
  EXPECT_TRUE(tool.databaseRequestedMusic);
  EXPECT_EQ(tool.Take(), std::vector<std::string>{MusicRequest()});

  // The music database's answer settles it alone; the file is asked for next,
  // then the photo database the chain asked for after it.
  tool.Reply("Copy Finished. Bytes Copied: 300\n");
  EXPECT_FALSE(tool.databaseRequestedMusic);
  EXPECT_TRUE(tool.waitingForFile);
  EXPECT_TRUE(tool.databaseRequestedPhoto);
  EXPECT_EQ(tool.Take(), std::vector<std::string>{"gfr /Photos/Thumbs/F1009_1.ithmb ||| " + thumbs.NativePath() +
                                                  " ||| 262144000"});
  tool.Reply("Copy Fin");
  tool.Reply("ished. Bytes Copied: 4096\n");
  EXPECT_FALSE(tool.waitingForFile);
  EXPECT_EQ(tool.lastCopyError, 0);
  EXPECT_EQ(tool.Take(), std::vector<std::string>{PhotoRequest()});
  tool.Reply("Copy Finished. Bytes Copied: 5000\n");
  EXPECT_TRUE(Module1::MobileDeviceFound);
  EXPECT_TRUE(tool.Take().empty());
}

TEST_F(DeviceToolShellTest, SingleFileCopiesCheckTheCountTheToolReports) {
  struct Case {
    const char* what;
    bool partial;
    std::string reply;
    int32_t lastCopyError;
  };
  const Case cases[] = {
      {"whole file within its limit", false, "Copy Finished. Bytes Copied: 1000\n", 0},
      {"whole file, nothing in it", false, "Copy Finished. Bytes Copied: 0\n", 0},
      {"whole file over its limit", false, "Copy Finished. Bytes Copied: 1001\n", 1},
      {"whole file without a count", false, "Copy Finished. Bytes Copied:\n", 1},
      {"whole file, a count too large to read", false, "Copy Finished. Bytes Copied: 99999999999999999999\n", 1},
      {"stretch of the length asked", true, "Copy Finished. Bytes Copied: 500\n", 0},
      {"stretch cut short", true, "Copy Finished. Bytes Copied: 499\n", 1},
      {"stretch too long", true, "Copy Finished. Bytes Copied: 501\n", 1},
      {"device file not opened", false, "File Open Failed\n", 1},
      {"read error", true, "Copy Failed. ERROR totalread.\n", 1},
      {"local file not made", false, "Failed: Local File NULL\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayedTool tool;
    Handshake(tool);
    tool.lastCopyError = 7;
    const fw::FolderItem local(Temp("fetched"));
    fixtures::WriteFile(local.NativePath(), "what the tool wrote");
    if (c.partial) {
      tool.getfilePartial("/Photos/Thumbs/F1019_1.ithmb", local, 1000, 500);
      EXPECT_EQ(tool.lines, std::vector<std::string>{"getPart /Photos/Thumbs/F1019_1.ithmb ||| " + local.NativePath() +
                                                     " ||| 500 ||| 1000"});
    } else {
      tool.getfile("/Photos/Full Resolution/2012/a.jpg", local, 1000);
      EXPECT_EQ(tool.lines, std::vector<std::string>{"gfr /Photos/Full Resolution/2012/a.jpg ||| " +
                                                     local.NativePath() + " ||| 1000"});
    }
    EXPECT_TRUE(tool.waitingForFile);
    tool.Reply("...");  // progress changes nothing
    EXPECT_TRUE(tool.waitingForFile);
    tool.Reply(c.reply);
    EXPECT_FALSE(tool.waitingForFile);
    EXPECT_EQ(tool.lastCopyError, c.lastCopyError);
    // A copy whose count is wrong is not left for the caller to read.
    const bool wrongCount = c.lastCopyError == 1 && c.reply.rfind("Copy Finished", 0) == 0;
    EXPECT_EQ(fs::exists(local.NativePath()), !wrongCount);
  }
}

TEST_F(DeviceToolShellTest, SongProgressFollowsTheDotsOfItsCopy) {
  PlayedTool tool;
  Handshake(tool);
  tool.getSong("/iTunes_Control/Music/F00/ABCD.mp3", fw::FolderItem(Temp("song")), 33554432);
  EXPECT_TRUE(tool.waitingForSong);
  tool.Reply("..");
  tool.Reply(".");
  tool.Reply("Copy Finished. Bytes Copied: 3145728\n");
  EXPECT_FALSE(tool.waitingForSong);
  EXPECT_EQ(tool.lastCopyError, 0);
  EXPECT_EQ(windows_.progress, (std::vector<int>{2, 3, 0}));
}

TEST_F(DeviceToolShellTest, PathsThatWouldBreakTheRequestLineAreNeverSent) {
  const std::string bad[] = {"\r", "\n", std::string(1, '\0'), " ||| ", " |||", "||| ", "|||"};
  for (const std::string& b : bad) {
    for (int where = 0; where < 2; ++where) {
      SCOPED_TRACE(::testing::Message() << "bad piece " << ::testing::PrintToString(b) << (where ? " in local" : " in remote"));
      PlayedTool tool;
      Handshake(tool);
      const std::string remote = where == 0 ? "/Photos/a" + b + "b.jpg" : "/Photos/a.jpg";
      const fw::FolderItem local(where == 1 ? Temp("fetch" + b + "ed") : Temp("fetched"));
      const std::function<void()> requests[] = {
          [&] { tool.getfile(remote, local, 1000); },
          [&] { tool.getfilePartial(remote, local, 0, 100); },
          [&] { tool.getSong(remote, local, 1000); },
      };
      for (const auto& request : requests) {
        tool.lastCopyError = 0;
        request();
        EXPECT_TRUE(tool.lines.empty());
        EXPECT_FALSE(tool.waitingForFile);
        EXPECT_FALSE(tool.waitingForSong);
        EXPECT_EQ(tool.lastCopyError, 1);
      }
    }
  }
  // Negative figures are refused as well; an ordinary path goes out.
  PlayedTool tool;
  Handshake(tool);
  tool.getfilePartial("/Photos/a.jpg", fw::FolderItem(Temp("x")), -1, 100);
  tool.getfilePartial("/Photos/a.jpg", fw::FolderItem(Temp("x")), 0, -100);
  tool.getfile("/Photos/a.jpg", fw::FolderItem(Temp("x")), -5);
  EXPECT_TRUE(tool.lines.empty());
  tool.getfile("/Photos/a | b.jpg", fw::FolderItem(Temp("x")), 5);
  EXPECT_EQ(tool.lines.size(), 1u);
}

// --- Room for the copies ------------------------------------------------------------

// A copy must leave 64 MiB free where it goes, as over the bridge. A stretch
// that would not is never asked for; a whole file is asked for with its
// limit cut to the room, and the tool's refusal of a file over that limit,
// which names its size, is told with the size and the folder. A file over
// the limit as asked, or a failure that names no size, is only a failure.
TEST_F(DeviceToolShellTest, ACopyWithoutRoomIsRefusedBeforeTheToolWritesIt) {
  // 1 MiB of room: 65 MiB free (68.2 MB).
  fw::testing::PretendFreeSpace(temp_, int64_t{65} << 20);
  const std::string room = std::to_string(1 << 20);
  const std::string noRoom = "\" has only 68.2 MB free, and some room must stay free there.";
  struct Case {
    const char* what;
    std::function<void(PlayedTool&)> ask;
    std::vector<std::string> sent;
    const char* reply;  // nothing: no reply comes
    std::string refusal;
    bool copied = false;
  };
  const fw::FolderItem local(Temp("F1.ithmb"));
  const std::string sent = "gfr /Photos/F1.ithmb ||| " + Temp("F1.ithmb") + " ||| ";
  const Case cases[] = {
      {"a file over the room", [&](PlayedTool& t) { t.getfile("/Photos/F1.ithmb", local, 262144000); },
       {sent + room}, "Copy Failed. ERROR totalread. File Size: 3000000\n",
       "F1.ithmb (3.0 MB) was not copied from the device: the folder \"" + temp_ + noRoom},
      {"a file over the room, its size not told", [&](PlayedTool& t) { t.getfile("/Photos/F1.ithmb", local, 262144000); },
       {sent + room}, "Copy Failed. ERROR totalread. File Size: more than 1048576\n",
       "F1.ithmb (more than 1.0 MB) was not copied from the device: the folder \"" + temp_ + noRoom},
      {"a file over the limit asked", [&](PlayedTool& t) { t.getfile("/Photos/F1.ithmb", local, 2000000); },
       {sent + room}, "Copy Failed. ERROR totalread. File Size: 3000000\n", ""},
      {"a read failure", [&](PlayedTool& t) { t.getfile("/Photos/F1.ithmb", local, 262144000); },
       {sent + room}, "Copy Failed. ERROR totalread.\n", ""},
      {"a file within the room", [&](PlayedTool& t) { t.getfile("/Photos/F1.ithmb", local, 1000); },
       {sent + "1000"}, "Copy Finished. Bytes Copied: 900\n", "", true},
      {"a stretch over the room", [&](PlayedTool& t) { t.getfilePartial("/Photos/F1.ithmb", local, 0, 2000000); },
       {}, nullptr, "F1.ithmb (2.0 MB) was not copied from the device: the folder \"" + temp_ + noRoom},
      {"a stretch within it", [&](PlayedTool& t) { t.getfilePartial("/Photos/F1.ithmb", local, 10, 1000); },
       {"getPart /Photos/F1.ithmb ||| " + Temp("F1.ithmb") + " ||| 1000 ||| 10"}, "Copy Finished. Bytes Copied: 1000\n",
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows_.log.clear();
    PlayedTool tool;
    Handshake(tool);
    c.ask(tool);
    EXPECT_EQ(tool.Take(), c.sent);
    if (c.reply) tool.Reply(c.reply);
    EXPECT_FALSE(tool.waitingForFile);
    EXPECT_EQ(tool.lastCopyError, c.copied ? 0 : 1);
    EXPECT_EQ(tool.LastCopyRefusal(), c.refusal);
    if (!c.refusal.empty()) {
      EXPECT_NE(windows_.log.find(c.refusal), std::string::npos) << windows_.log;
    }
    EXPECT_EQ(tool.connects, 0);
  }

  // The Photo Database without room: told, and not asked for again; the
  // tool stops, and a later start that is refused again says nothing more.
  PlayedTool tool;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Handshake(tool);
    tool.GetPhotoDatabase();
    EXPECT_EQ(tool.Take(), std::vector<std::string>{Gfr("/Photos/Photo Database", "Photo Database", 1 << 20)});
    tool.Reply("Copy Failed. ERROR totalread. File Size: 3000000\n");
    EXPECT_EQ(tool.Take(), std::vector<std::string>{"quit"});
    EXPECT_FALSE(tool.databaseRequestedPhoto);
    EXPECT_FALSE(Module1::MobileDeviceFound);
    fw::Thread::Sleep(10);
  }
  ASSERT_EQ(windows_.messages.size(), 1u);
  EXPECT_EQ(windows_.messages[0], "Photo Database (3.0 MB) was not copied from the device: the folder \"" + temp_ +
                                      noRoom);
}

// --- Failing instead of hanging -----------------------------------------------------

// Each request has two limits: silence (any output starts it again) and its
// whole time, sized by the bytes it may bring, which no trickle of output
// extends. Either fails it and starts the tool afresh.
TEST_F(DeviceToolShellTest, ARequestEndsAtSilenceOrAtItsWholeTimeWhateverTheToolWrites) {
  PlayedTool tool;
  Handshake(tool);
  // 60 ms of silence; the Photo Database's 32 MiB make a whole time of about 400 ms.
  tool.SetTimeLimit(60, int64_t{33554432} * 1000 / 340);
  // The whole time counts from the request, so the clock starts before it.
  const auto start = Clock::now();
  tool.GetPhotoDatabase();
  tool.getfile("/Photos/a.jpg", fw::FolderItem(Temp("a")), 1000);
  ASSERT_TRUE(tool.waitingForFile);
  // A dot every 20 ms keeps the silence away, not the whole limit.
  for (int i = 0; i < 10; ++i) {
    fw::Thread::Sleep(20);
    tool.Reply(".");
  }
  EXPECT_TRUE(tool.databaseRequestedPhoto);
  EXPECT_EQ(tool.connects, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        tool.Reply(".");
        return !tool.databaseRequestedPhoto;
      },
      3000));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // A limit of 100 ms or more is a coarse timer, which may fire 5% early.
  EXPECT_GE(took, 370);
  EXPECT_LT(took, 1500);
  EXPECT_FALSE(tool.waitingForFile);
  EXPECT_EQ(tool.lastCopyError, 1);
  EXPECT_EQ(tool.connects, 1);
  EXPECT_EQ(tool.Take(), std::vector<std::string>{PhotoRequest()});  // the file request never went out
  EXPECT_NE(windows_.log.find("took longer than the request may take"), std::string::npos);

  // Silent: ended after the silence limit.
  Handshake(tool);
  tool.GetPhotoDatabase();
  ASSERT_TRUE(PumpUntil([&] { return !tool.databaseRequestedPhoto; }, 1000));
  EXPECT_EQ(tool.connects, 2);
  EXPECT_NE(windows_.log.find("did not answer in time"), std::string::npos);
}

// A tool that never says it is up is started again, as is one whose requests
// go unanswered; after a few starts the user is told once, and it is left
// stopped (the search does not start it again this run). The watcher keeps
// the same limit: a start of the file-transfer tool does not start it again.
TEST_F(DeviceToolShellTest, AToolThatNeverAnswersIsStartedAgainThenTheUserIsTold) {
  struct Case {
    const char* what;
    const char* tool;
    const char* script;
  };
  const Case cases[] = {
      {"never greets", "MDShell_kvp", "while :; do sleep 1; done"},
      {"greets, then never answers", "MDShell_kvp",
       "printf 'Callback Registered, IDLE... \\nestablished.\\n'; while :; do sleep 1; done"},
      {"the watcher never greets", "MDConShell_kvp", "while :; do sleep 1; done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows_.messages.clear();
    const bool watcher = std::string(c.tool) == "MDConShell_kvp";
    PutTool(c.tool, c.script);
    PutTool(watcher ? "MDShell_kvp" : "MDConShell_kvp", "printf 'Callback Registered, IDLE... \\n'; cat >/dev/null");
    auto watching = std::make_shared<StartedWatcher>();
    watching->SetGreetingLimit(150);
    Module1::ipSHLCon = watching;
    PlayedTool tool;
    tool.startsTools = tool.toProcess = true;
    tool.SetGreetingLimit(150);
    tool.SetTimeLimit(150, int64_t{1} << 40);
    tool.ConnectiPhone();
    ASSERT_TRUE(tool.IsRunning());
    ASSERT_TRUE(watching->IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !windows_.messages.empty(); }, 8000)) << windows_.log;
    fw::Thread::Sleep(200);
    ASSERT_EQ(windows_.messages.size(), 1u);
    EXPECT_NE(windows_.messages[0].find(std::string(c.tool) + " did not answer"), std::string::npos);
    EXPECT_NE(windows_.log.find(std::string(c.tool) + " did not say it was up in time"), std::string::npos);
    if (watcher) {
      // Given up, the watcher stays stopped; the file-transfer tool goes on.
      EXPECT_EQ(watching->starts, iPhoneShell::kToolStarts);
      EXPECT_FALSE(watching->IsRunning());
      EXPECT_TRUE(tool.IsRunning());
      EXPECT_TRUE(tool.callbackRegistered);
      tool.ConnectiPhone();
      EXPECT_FALSE(watching->IsRunning());
      fw::Thread::Sleep(300);
      EXPECT_EQ(windows_.messages.size(), 1u);
    } else {
      EXPECT_EQ(tool.connects, iPhoneShell::kToolStarts);
      EXPECT_FALSE(tool.IsRunning());
      EXPECT_TRUE(tool.connectInProgress);
      EXPECT_FALSE(tool.callbackRegistered);
      // A watcher that said it is up is not started again by its own limit.
      EXPECT_EQ(watching->starts, iPhoneShell::kToolStarts);
    }
    tool.DisconnectiPhone();
    Module1::ipSHLCon.reset();
  }
}

TEST_F(DeviceToolShellTest, AStopOrRestartFailsEveryPendingRequest) {
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart ? "ConnectiPhone" : "DisconnectiPhone");
    auto watcher = std::make_shared<CountingWatcher>();
    Module1::ipSHLCon = watcher;
    PlayedTool tool;
    Handshake(tool);
    tool.getfile("/Photos/a.jpg", fw::FolderItem(Temp("a")), 1000);
    tool.GetPhotoDatabase();
    tool.GetMusicDatabase();
    if (restart) tool.iPhoneShell::ConnectiPhone();
    else tool.DisconnectiPhone();
    EXPECT_FALSE(tool.waitingForFile);
    EXPECT_EQ(tool.lastCopyError, 1);
    EXPECT_FALSE(tool.databaseRequestedPhoto);
    EXPECT_FALSE(tool.databaseRequestedMusic);
    EXPECT_EQ(watcher->starts, restart);
    EXPECT_EQ(watcher->stops, 1 - restart);
    if (!restart) {
      EXPECT_EQ(tool.lines.back(), "quit");
      EXPECT_FALSE(tool.isConnectediPhone || tool.isRegisterediPhone || tool.callbackRegistered);
      EXPECT_NE(windows_.log.find("\rDisconnected\r"), std::string::npos);
    } else {
      EXPECT_TRUE(tool.connectInProgress);
    }
    // A late answer from the tool that was is nobody's.
    tool.Take();
    tool.Reply("Copy Finished. Bytes Copied: 10\n");
    EXPECT_FALSE(Module1::MobileDeviceFound);
    EXPECT_TRUE(tool.Take().empty());
  }
}

TEST_F(DeviceToolShellTest, NoDeviceAnyMoreRestartsTheToolsAndDropsTheRestOfTheRead) {
  PlayedTool tool;
  Handshake(tool);
  tool.getfile("/Photos/a.jpg", fw::FolderItem(Temp("a")), 1000);
  tool.Take();
  tool.Reply("False-isconnected\nestablished.\nCopy Finished. Bytes Copied: 10\n");
  EXPECT_EQ(tool.Take(), std::vector<std::string>{"quit"});
  EXPECT_EQ(tool.connects, 1);
  EXPECT_FALSE(tool.isConnectediPhone || tool.isRegisterediPhone || tool.timeToDisconnect);
  EXPECT_FALSE(tool.waitingForFile);
  EXPECT_EQ(tool.lastCopyError, 1);
}

TEST_F(DeviceToolShellTest, PairingNoticeIsShownAfterTheReadOnce) {
  PlayedTool tool;
  int noticesDuringRead = -1;
  tool.Reply("failed, Pairing Issue\nfailed, Pairing Issue\n");
  noticesDuringRead = windows_.pairingNotices;
  EXPECT_EQ(noticesDuringRead, 0);
  ASSERT_TRUE(PumpUntil([&] { return windows_.pairingNotices > 0; }, 1000));
  fw::Thread::Sleep(10);
  EXPECT_EQ(windows_.pairingNotices, 1);
  EXPECT_FALSE(tool.isConnectediPhone);
  // A later failure shows it again.
  tool.Reply("failed, Pairing Issue\n");
  EXPECT_TRUE(PumpUntil([&] { return windows_.pairingNotices == 2; }, 1000));
}

TEST_F(DeviceToolShellTest, TheLogGetsEachReadUnchangedOnlyWhileItIsOn) {
  PlayedTool tool;
  MobileDevice::displayiPhoneBuffer = false;
  tool.Reply("Callback Registered, IDLE... \n");
  EXPECT_EQ(windows_.log, "");
  EXPECT_TRUE(tool.callbackRegistered);
  MobileDevice::displayiPhoneBuffer = true;
  tool.Reply("estab");
  tool.Reply("lished.\r\n");
  EXPECT_EQ(windows_.log, "established.\r\n");
}

TEST_F(DeviceToolShellTest, AMissingToolIsReportedOnceAndNotRetried) {
  PlayedTool tool;
  tool.startsTools = true;
  tool.ConnectiPhone();
  EXPECT_TRUE(tool.connectInProgress);
  EXPECT_FALSE(tool.IsRunning());
  tool.ConnectiPhone();
  fw::Thread::Sleep(5);
  ASSERT_EQ(windows_.messages.size(), 1u);
  EXPECT_NE(windows_.messages[0].find("MDShell_kvp"), std::string::npos);
  size_t told = 0;
  for (size_t at = windows_.log.find("MDShell_kvp"); at != std::string::npos; at = windows_.log.find("MDShell_kvp", at + 1))
    ++told;
  EXPECT_EQ(told, 1u);
}

// --- Against tool processes -------------------------------------------------------------

TEST_F(DeviceToolShellTest, AToolThatDiesMidCopyFailsTheCopy) {
  PutTool("MDShell_kvp",
          "printf 'Callback Registered, IDLE... \\n'\n"
          "printf 'established.\\n'\n"
          "read l; [ \"$l\" = 'reg afc' ] && printf 'True-Registered\\n'\n"
          "read l; [ \"$l\" = dmodel ] && printf 'Model = iPhone\\n'\n"
          "read l; printf '..'\n"
          "exit 7\n");
  PlayedTool tool;
  tool.startsTools = tool.toProcess = true;
  tool.ConnectiPhone();
  ASSERT_TRUE(tool.IsRunning());
  ASSERT_TRUE(PumpUntil([&] { return tool.displayNameMD == "iPhone"; })) << windows_.log;
  EXPECT_FALSE(tool.connectInProgress);
  tool.getfile("/Photos/Full Resolution/a.jpg", fw::FolderItem(Temp("a.jpg")), 33554432);
  ASSERT_TRUE(tool.waitingForFile);
  ASSERT_TRUE(PumpUntil([&] { return !tool.waitingForFile; })) << windows_.log;
  EXPECT_EQ(tool.lastCopyError, 1);
  EXPECT_FALSE(tool.IsRunning());
  EXPECT_FALSE(tool.isConnectediPhone || tool.isRegisterediPhone || tool.callbackRegistered);
  EXPECT_FALSE(tool.connectInProgress);  // the search may start it again
  EXPECT_NE(windows_.log.find("ended (7)"), std::string::npos) << windows_.log;
}

TEST_F(DeviceToolShellTest, QuitClosesTheInputAndAToolThatStaysIsTerminated) {
  // One tool ends on "quit", one only at the end of its input, one not at all.
  const char* scripts[] = {
      "printf 'Callback Registered, IDLE... \\n'; read l; [ \"$l\" = quit ] && exit 0; sleep 30",
      "printf 'Callback Registered, IDLE... \\n'; cat >/dev/null",
      "trap '' TERM; printf 'Callback Registered, IDLE... \\n'; exec 0<&-; while :; do sleep 0.01; done",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    PutTool("MDShell_kvp", script);
    PlayedTool tool;
    tool.startsTools = tool.toProcess = true;
    tool.ConnectiPhone();
    ASSERT_TRUE(PumpUntil([&] { return tool.callbackRegistered; }));
    const auto start = Clock::now();
    tool.DisconnectiPhone();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(tool.IsRunning());
    EXPECT_LT(took, 3000);
    EXPECT_EQ(tool.lines.back(), "quit");
  }
}

TEST_F(DeviceToolShellTest, EveryStartOfTheToolRestartsTheWatcherAndEveryStopEndsIt) {
  PutTool("MDShell_kvp", "printf 'Callback Registered, IDLE... \\n'; cat >/dev/null");
  PutTool("MDConShell_kvp", "printf 'Callback Registered, IDLE... \\n'; cat >/dev/null");
  auto watcher = std::make_shared<iPhoneConShell>();
  Module1::ipSHLCon = watcher;
  PlayedTool tool;
  tool.startsTools = tool.toProcess = true;
  tool.ConnectiPhone();
  EXPECT_TRUE(tool.IsRunning());
  EXPECT_TRUE(watcher->IsRunning());
  tool.ConnectiPhone();
  EXPECT_TRUE(watcher->IsRunning());
  tool.DisconnectiPhone();
  EXPECT_FALSE(watcher->IsRunning());
  EXPECT_FALSE(tool.IsRunning());
  EXPECT_NE(windows_.log.find("\rConnect Shell Closing\r"), std::string::npos);
}

// --- The watcher -----------------------------------------------------------------

TEST_F(DeviceToolShellTest, WatcherDepartureClearsTheDeviceAfterItsRead) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    bool departs;
  };
  const Case cases[] = {
      {"the marker among other text", {"Callback Registered, IDLE... \nnoise Disconnected from Callback noise\n"}, true},
      {"the marker twice", {"Disconnected from Callback\nDisconnected from Callback\n"}, true},
      {"the marker split between reads", {"Disconnected fr", "om Callback\n"}, true},
      {"the tool's other markers", {"established.\nCallback Registered, IDLE... \nFalse-isconnected\n"}, false},
      {"the marker without its line end yet", {"Disconnected from Callback"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows_.erased = 0;
    windows_.log.clear();
    Module1::MobileDeviceFound = true;
    iPhoneConShell watcher;
    std::string logged;
    for (const std::string& chunk : c.chunks) {
      watcher.Event_DataAvailable(chunk);
      logged += chunk;
    }
    EXPECT_TRUE(Module1::MobileDeviceFound);  // not inside its own read
    EXPECT_EQ(windows_.erased, 0);
    fw::Thread::Sleep(10);
    EXPECT_EQ(windows_.erased, c.departs ? 1 : 0);
    EXPECT_EQ(Module1::MobileDeviceFound, !c.departs);
    EXPECT_EQ(windows_.log, logged + (c.departs ? "\rCallback Disconnected\r" : ""));
  }
}

TEST_F(DeviceToolShellTest, WatcherProcessReportsTheDeparture) {
  PutTool("MDConShell_kvp",
          "printf 'Callback Registered, IDLE... \\n'; sleep 0.05; printf 'Disconnected fr'; sleep 0.05;"
          " printf 'om Callback\\n'; cat >/dev/null");
  Module1::MobileDeviceFound = true;
  auto watcher = std::make_shared<iPhoneConShell>();
  watcher->ConnectiPhone();
  ASSERT_TRUE(watcher->IsRunning());
  ASSERT_TRUE(PumpUntil([&] { return windows_.erased == 1; })) << windows_.log;
  EXPECT_FALSE(Module1::MobileDeviceFound);
  watcher->DisconnectiPhone();
  EXPECT_FALSE(watcher->IsRunning());
  // A missing watcher is told once in the log.
  fs::remove(root_ + "/app/resources/MDConShell_kvp");
  windows_.log.clear();
  watcher->ConnectiPhone();
  watcher->ConnectiPhone();
  EXPECT_FALSE(watcher->IsRunning());
  EXPECT_EQ(windows_.log.find("MDConShell_kvp"), windows_.log.rfind("MDConShell_kvp"));
  EXPECT_NE(windows_.log.find("MDConShell_kvp"), std::string::npos);
}

// --- End to end ------------------------------------------------------------------------

TEST_F(DeviceToolShellTest, TheRealToolsCopyTheDatabasesOfTheFolderDevice) {
  if (!ToolsBuilt()) GTEST_SKIP() << "the device tools are not built yet (" << ToolsFolder() << "/resources)";
  const std::string device = root_ + "/device";
  std::string photoDatabase = "mhfd";
  for (int i = 0; i < 70000; ++i) photoDatabase += static_cast<char>(i * 7);  // more than one read of the tool
  const std::string musicDatabase = std::string("mhbd") + std::string(100, '\0') + "mhyp";
  fixtures::WriteFile(device + "/Photos/Photo Database", photoDatabase);
  fixtures::WriteFile(device + "/iTunes_Control/iTunes/iTunesDB", musicDatabase);
  auto shell = StartRealTools(device);
  ASSERT_TRUE(shell->IsRunning());
  const fw::Ref<iPhoneConShell> watcher = Module1::ipSHLCon;
  EXPECT_TRUE(watcher->IsRunning());
  ASSERT_TRUE(SearchUntilFound(*shell, [] { return Module1::MobileDeviceFound; }, 15000)) << windows_.log;
  EXPECT_TRUE(shell->callbackRegistered);
  EXPECT_FALSE(shell->displayNameMD.empty());
  EXPECT_TRUE(shell->databasePresentMusic);
  EXPECT_TRUE(shell->databasePresentPhoto);
  EXPECT_EQ(fixtures::ReadFile(Temp("Photo Database")), photoDatabase);
  EXPECT_EQ(fixtures::ReadFile(Temp("iTunesDB")), musicDatabase);

  // A stretch of a device file, as the loader fetches thumbnails.
  const fw::FolderItem stretch(Temp("stretch"));
  shell->getfilePartial("/Photos/Photo Database", stretch, 1000, 500);
  ASSERT_TRUE(PumpUntil([&] { return !shell->waitingForFile; }));
  EXPECT_EQ(shell->lastCopyError, 0);
  EXPECT_EQ(fixtures::ReadFile(stretch.NativePath()), photoDatabase.substr(1000, 500));

  shell->DisconnectiPhone();
  EXPECT_FALSE(shell->IsRunning());
  EXPECT_FALSE(watcher->IsRunning());
  Module1::ipSHL.reset();
  Module1::ipSHLCon.reset();
}

// Without room in the private folder the real tool is asked for no more
// than fits, refuses the Photo Database before writing any of it, and the
// user is told its size and the folder; nothing of it is left there.
TEST_F(DeviceToolShellTest, TheRealToolsLeaveACopyWithoutRoomUnwritten) {
  if (!ToolsBuilt()) GTEST_SKIP() << "the device tools are not built yet (" << ToolsFolder() << "/resources)";
  const std::string device = root_ + "/device";
  fixtures::WriteFile(device + "/Photos/Photo Database", "mhfd" + std::string(2999996, 'p'));
  fixtures::WriteFile(device + "/iTunes_Control/iTunes/iTunesDB", std::string("mhbd") + std::string(100, '\0'));
  fw::testing::PretendFreeSpace(temp_, int64_t{65} << 20);
  auto shell = StartRealTools(device);
  ASSERT_TRUE(shell->IsRunning());
  ASSERT_TRUE(SearchUntilFound(*shell, [&] { return !windows_.messages.empty(); }, 15000)) << windows_.log;
  EXPECT_EQ(windows_.messages[0], "Photo Database (3.0 MB) was not copied from the device: the folder \"" + temp_ +
                                      "\" has only 68.2 MB free, and some room must stay free there.");
  EXPECT_FALSE(Module1::MobileDeviceFound);
  EXPECT_FALSE(shell->IsRunning());
  // The small music database came; of the Photo Database nothing, not even a part.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(temp_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"iTunesDB"});
  Module1::ipSHL.reset();
  Module1::ipSHLCon.reset();
}

}  // namespace
