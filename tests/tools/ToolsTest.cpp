// The device tools run as the program runs them: child processes over
// pipes, a folder presented as the attached device, and the private
// temporary folder under a runtime folder of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

const std::string kShell = KESTROVA_MDSHELL_PATH;
const std::string kWatcher = KESTROVA_MDCONSHELL_PATH;
// Stands between the fields of a request; paths may hold blanks, so a blank alone couldn't
// separate them.
const std::string kSep = " ||| ";

// Bytes that tell their own offset, so a slice shows where it came from.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // i * 7 alone would repeat every 256 bytes; adding i / 251 breaks that. Offset 0 gives 0, while
  // offset 256 gives 1792 + 1, whose low byte is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

// Creates missing parent folders and replaces an existing file. The stream closes on return, so
// the bytes are written out before a tool is asked for them.
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened gives nothing, which differs from the empty string of an empty file;
// the tests rely on this to show that no file was made.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reply line without the progress dots a long copy writes before it.
std::string WithoutDots(std::string line) {
  // A line of dots alone becomes empty, since the search then finds no position and everything is
  // erased.
  line.erase(0, line.find_first_not_of('.'));
  return line;
}

// Every test gets a new folder tree: device_ plays the attached device, run_ the runtime folder,
// and private_ the one place below it where the tools may write. The tools learn of it only
// through the environment that Start passes, so a test sets up files first and then speaks to the
// tool through its pipes.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kp-tools-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    device_ = root_ + "/device";
    run_ = root_ + "/run";
    private_ = run_ + "/kestrova-photo";
    ASSERT_EQ(::mkdir(device_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(run_.c_str(), 0700), 0);
    // The mode matters: a private folder that others may write to is refused by the tool, as a
    // later test checks.
    ASSERT_EQ(::mkdir(private_.c_str(), 0700), 0);
  }
  void TearDown() override {
    // Cleaning up reports into this instead of throwing. Symbolic links are removed themselves and
    // not followed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::vector<std::string> Environment() const {
    // This is the tool's whole environment; nothing of the test's own is inherited.
    return {"KESTROVA_FOLDER_DEVICE=" + device_, "XDG_RUNTIME_DIR=" + run_};
  }
  std::unique_ptr<ToolProcess> Start(const std::string& program, bool viaIntermediate = false) {
    return ToolProcess::Start(program, Environment(), viaIntermediate);
  }
  // The shell up to its file service: started, connected, registered.
  std::unique_ptr<ToolProcess> Registered() {
    // The lines are read in the order the tool writes them, so each test begins with the greeting,
    // the connection and the registration already consumed. A wrong line is recorded as a failure
    // but the tool is still returned; only a failed start gives null, which callers must check.
    auto tool = Start(kShell);
    if (!tool) return nullptr;
    EXPECT_EQ(tool->NextLine(), "Callback Registered, IDLE... ");
    EXPECT_EQ(tool->NextLine(), "established.");
    tool->Send("reg afc\n");
    EXPECT_EQ(tool->NextLine(), "True-Registered");
    return tool;
  }
  // devicePath has to begin with a slash, as it is appended directly to the folder's path.
  void DeviceFile(const std::string& devicePath, const std::string& bytes) { WriteFile(device_ + devicePath, bytes); }
  std::vector<std::string> PrivateNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(private_)) names.push_back(entry.path().filename().string());
    // Directory entries come in no fixed order, so they are sorted before being compared with a
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_, device_, run_, private_;
};

TEST_F(ToolsTest, ShellHandshakeEndsInTheDeviceModel) {
  auto tool = Registered();
  ASSERT_TRUE(tool);
  tool->Send("dmodel\n");
  EXPECT_EQ(tool->NextLine(), "Model = iPhone");  // the folder device's own model
  // Asked again, the open file service answers at once.
  tool->Send("reg afc\n");
  EXPECT_EQ(tool->NextLine(), "True-Registered");
  tool->Send("quit\n");
  EXPECT_TRUE(tool->OutputEnds());
}

// The device's own text must not bring the wording of a reply into the model line. In
// "Falestablished.se-isconnected", cutting "established." leaves "False-isconnected", which is cut
// as well; nothing remains and the model becomes Unknown.
TEST_F(ToolsTest, ModelComesCleanedOfEveryMarker) {
  struct Case {
    std::string model;  // as the device tells it
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"iPod5,1", "Model = iPod5,1"},
      {"iPhone\rFalse-isconnected", "Model = iPhone"},
      {"iPodFile Open Failed", "Model = iPod"},
      {"iPhone Disconnected from Callback", "Model = iPhone"},
      {"iPhonecopy finished. bytes copied:12", "Model = iPhone12"},
      // A cut that joins the halves into a marker is cut again.
      {"Falestablished.se-isconnected", "Model = Unknown"},
      {"estabFalse-isconnectedlished.", "Model = Unknown"},
      {"Model = iPod", "Model = iPod"},
      {"\tModel = Model = iPhone", "Model = iPhone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The file is written before the tool starts, and every case starts its own tool.
    WriteFile(device_ + "/.device-info", "Model=" + c.model + "\n");
    auto tool = Registered();
    ASSERT_TRUE(tool);
    tool->Send("dmodel\n");
    EXPECT_EQ(tool->NextLine(), c.reply);
  }
}

TEST_F(ToolsTest, WholeFilesArriveWholeOrNotAtAll) {
  struct Case {
    size_t size;
    // The limit is inclusive: 1000000 bytes pass a limit of 1000000 and fail at 999999. An empty
    // file is a valid copy of 0 bytes.
    std::string limit;
    std::optional<std::string> reply;  // nothing: "Copy Finished" with the size
  };
  const std::vector<Case> cases = {
      {0, "33554432", std::nullopt},
      {524288, "33554432", std::nullopt},
      {1000000, "33554432", std::nullopt},
      {1000000, "1000000", std::nullopt},
      {1000000, "999999", "Copy Failed. ERROR totalread. File Size: 1000000"},
      {1, "0", "Copy Failed. ERROR totalread. File Size: 1"},
  };
  auto tool = Registered();
  ASSERT_TRUE(tool);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + c.limit);
    const std::string bytes = Pattern(c.size);
    // The device file is replaced between requests to one running tool, so each copy must show the
    // present content.
    DeviceFile("/Photos/Thumbs/F1.ithmb", bytes);
    // The program makes the local file before asking; a failed copy leaves it so.
    const std::string local = private_ + "/fetch-1";
    WriteFile(local, "old");
    tool->Send("gfr /Photos/Thumbs/F1.ithmb" + kSep + local + kSep + c.limit + "\n");
    const auto reply = tool->NextLine();
    ASSERT_TRUE(reply);
    if (c.reply) {
      EXPECT_EQ(*reply, *c.reply);
      EXPECT_EQ(ReadFile(local), "old");
    } else {
      EXPECT_EQ(*reply, "Copy Finished. Bytes Copied: " + std::to_string(c.size));
      EXPECT_EQ(ReadFile(local), bytes);
    }
    // Only the requested file may be there, after a success or a failure; a temporary file left
    // beside it would show up here.
    EXPECT_EQ(PrivateNames(), std::vector<std::string>{"fetch-1"});
  }
}

// A link on the device tells only its own size: the limits hold all the same,
// checked on the bytes as they arrive.
TEST_F(ToolsTest, LinkedDeviceFilesAreReadThroughWithinTheirLimits) {
  const std::string bytes = Pattern(1000000);
  DeviceFile("/Photos/Thumbs/F1.ithmb", bytes);
  // The target is relative to the link's own folder, so it leads to /Photos/Thumbs/F1.ithmb on the
  // device.
  fs::create_symlink("Thumbs/F1.ithmb", device_ + "/Photos/link");
  struct Case {
    std::string request;  // before the local path
    // For gfr this is the limit; for getPart it is the length and then the offset. "20" and "10"
    // ask for bytes 10 to 29, while 20 bytes at 999990 would end at 1000010, past the 1000000
    // there are.
    std::string tail;     // after it
    std::optional<std::string> copied;
    // The reply to a slice names no size; a gfr that goes over its limit does, so that case brings
    // its own text.
    std::string failure = "Copy Failed. ERROR totalread.";
  };
  const std::vector<Case> cases = {
      {"gfr /Photos/link", "33554432", bytes},
      // Over its limit, found only as it arrives: its size is not known.
      {"gfr /Photos/link", "999999", std::nullopt, "Copy Failed. ERROR totalread. File Size: more than 999999"},
      {"getPart /Photos/link", "20" + kSep + "10", bytes.substr(10, 20)},
      {"getPart /Photos/link", "20" + kSep + "999990", std::nullopt},
  };
  auto tool = Registered();
  ASSERT_TRUE(tool);
  const std::string local = private_ + "/fetch-2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request + " " + c.tail);
    // The old content makes both outcomes visible: a copy replaces it completely, a failure leaves
    // it as it was.
    WriteFile(local, "old");
    tool->Send(c.request + kSep + local + kSep + c.tail + "\n");
    if (c.copied) {
      EXPECT_EQ(tool->NextLine(), "Copy Finished. Bytes Copied: " + std::to_string(c.copied->size()));
      EXPECT_EQ(ReadFile(local), *c.copied);
    } else {
      EXPECT_EQ(tool->NextLine(), c.failure);
      EXPECT_EQ(ReadFile(local), "old");
    }
    // Nothing of a copy given up is left beside it.
    EXPECT_EQ(PrivateNames(), std::vector<std::string>{"fetch-2"});
  }
}

TEST_F(ToolsTest, LongCopyShowsProgressAtMostOncePerMebibyte) {
  // 3145733 bytes: three full mebibytes and a little more, so at most three dots may appear.
  const size_t size = 3 * 1048576 + 5;
  const std::string bytes = Pattern(size);
  DeviceFile("/Photos/Photo Database", bytes);
  auto tool = Registered();
  ASSERT_TRUE(tool);
  const std::string local = private_ + "/Photo Database";
  tool->Send("gfr /Photos/Photo Database" + kSep + local + kSep + "33554432\n");
  const auto reply = tool->NextLine();
  ASSERT_TRUE(reply);
  // The dots carry no line end of their own, so they stand at the front of the reply line and
  // their number is the position of the first other character.
  const size_t dots = reply->find_first_not_of('.');
  EXPECT_GE(dots, 1u);
  EXPECT_LE(dots, 3u);
  EXPECT_EQ(WithoutDots(*reply), "Copy Finished. Bytes Copied: " + std::to_string(size));
  EXPECT_EQ(ReadFile(local), bytes);
}

// A slice that reaches past the end fails as a whole and isn't shortened. Of the 1000 bytes, 500
// at 300 end at 800 and are copied, 1 at 999 is the last byte, and 500 at 600 would need 1100.
TEST_F(ToolsTest, SlicesAreExactOrFail) {
  const std::string bytes = Pattern(1000);
  DeviceFile("/Photos/Full Resolution/F1.ithmb", bytes);
  struct Case {
    // In the order in which the request carries them, length first.
    size_t length, offset;
    bool copied;
  };
  const std::vector<Case> cases = {
      {500, 300, true}, {1000, 0, true}, {1, 999, true}, {500, 600, false}, {1, 1000, false}, {10, 5000, false},
  };
  auto tool = Registered();
  ASSERT_TRUE(tool);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset));
    const std::string local = private_ + "/slice";
    // Removed before each request, so a file found afterwards was made by this request, and a
    // failed one must leave none.
    std::filesystem::remove(local);
    tool->Send("getPart /Photos/Full Resolution/F1.ithmb" + kSep + local + kSep + std::to_string(c.length) + kSep +
               std::to_string(c.offset) + "\n");
    if (c.copied) {
      EXPECT_EQ(tool->NextLine(), "Copy Finished. Bytes Copied: " + std::to_string(c.length));
      EXPECT_EQ(ReadFile(local), bytes.substr(c.offset, c.length));
    } else {
      EXPECT_EQ(tool->NextLine(), "Copy Failed. ERROR totalread.");
      EXPECT_FALSE(ReadFile(local));
    }
  }
  // Whether or not the slice exists after the last case, nothing else may lie beside it.
  EXPECT_TRUE(PrivateNames().empty() || PrivateNames() == std::vector<std::string>{"slice"});
}

TEST_F(ToolsTest, LocalPathsOutsideThePrivateFolderAreRefused) {
  DeviceFile("/Photos/Photo Database", "DATABASE");
  const std::string outside = root_ + "/outside";
  ASSERT_TRUE(fs::create_directory(outside));
  WriteFile(outside + "/kept", "mine");
  // Both links stand inside the private folder but lead out of it; a check of the path's text
  // alone would accept them.
  fs::create_directory_symlink(outside, private_ + "/linked-folder");
  fs::create_symlink(outside + "/kept", private_ + "/linked-file");
  fs::create_directory(private_ + "/a-folder");
  // The paths fall into kinds: outside the folder, with dot parts, through or onto a link, onto a
  // folder, below a folder that doesn't exist, and not absolute. The last one lies in the runtime
  // folder itself, one level too high.
  const std::vector<std::string> refused = {
      outside + "/copy",
      outside + "/kept",
      private_ + "/../kestrova-photo/copy",  // inside all the same, but not taken
      private_ + "/a-folder/../copy",
      private_ + "/./copy",
      private_ + "/linked-folder/copy",
      private_ + "/linked-file",
      private_ + "/a-folder",
      private_ + "/missing-folder/copy",
      private_ + "/",
      "kestrova-photo/copy",
      run_ + "/copy",
  };
  auto tool = Registered();
  ASSERT_TRUE(tool);
  for (const std::string& local : refused) {
    SCOPED_TRACE(local);
    // The database has 8 bytes and the limit is 100, so the local path is the only reason for a
    // refusal.
    tool->Send("gfr /Photos/Photo Database" + kSep + local + kSep + "100\n");
    EXPECT_EQ(tool->NextLine(), "Failed: Local File NULL");
  }
  // The replies alone don't prove that nothing was written, so the places the refused paths lead
  // to are checked as well.
  EXPECT_EQ(ReadFile(outside + "/kept"), "mine");
  EXPECT_FALSE(fs::exists(outside + "/copy"));
  EXPECT_FALSE(fs::exists(private_ + "/copy"));
  EXPECT_FALSE(fs::exists(run_ + "/copy"));
  // A folder below the private one is inside it.
  tool->Send("gfr /Photos/Photo Database" + kSep + private_ + "/a-folder/copy" + kSep + "100\n");
  EXPECT_EQ(tool->NextLine(), "Copy Finished. Bytes Copied: 8");
  EXPECT_EQ(ReadFile(private_ + "/a-folder/copy"), "DATABASE");
}

TEST_F(ToolsTest, PrivateFolderIsTheProgramsOwn) {
  DeviceFile("/Photos/Photo Database", "DATABASE");
  // A relative runtime folder is no setting at all: the private folder is
  // then the one under /tmp, and ours is outside it.
  auto tool = ToolProcess::Start(kShell, {"KESTROVA_FOLDER_DEVICE=" + device_, "XDG_RUNTIME_DIR=run"});
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->WaitForLine("established."));
  tool->Send("gfr /Photos/Photo Database" + kSep + private_ + "/copy" + kSep + "100\n");
  EXPECT_EQ(tool->NextLine(), "Failed: Local File NULL");

  // A private folder others may write to is not used.
  ASSERT_EQ(::chmod(private_.c_str(), 0777), 0);
  // A new tool with the usual environment, so the folder's mode is all that differs from the tests
  // where copies succeed.
  auto open = Registered();
  ASSERT_TRUE(open);
  open->Send("gfr /Photos/Photo Database" + kSep + private_ + "/copy" + kSep + "100\n");
  EXPECT_EQ(open->NextLine(), "Failed: Local File NULL");
  EXPECT_FALSE(fs::exists(private_ + "/copy"));
}

// One tool gets all the requests in turn and must answer each with a single line; a missing or
// second line would shift every reply after it and fail the following cases.
TEST_F(ToolsTest, MalformedRequestsFailWithoutTouchingAnything) {
  DeviceFile("/Photos/Photo Database", "DATABASE");
  // Gives the request for /Photos/Thumbs a folder to meet, which can't be copied as a file.
  fs::create_directory(device_ + "/Photos/Thumbs");
  const std::string local = private_ + "/copy";
  struct Case {
    std::string request;
    std::string reply;
  };
  // The gfr and getPart rows break one thing each: a missing file, a folder, a dot part, a control
  // character, a field too many or too few, or a number with a sign, a letter or no digits. The
  // zero byte is added to a std::string because a plain literal would end there. The last row is a
  // line too long to be taken as a request at all, yet it still gets one reply.
  const std::vector<Case> cases = {
      {"gfr /Photos/Missing" + kSep + local + kSep + "100", "File Open Failed"},
      {"gfr /Photos/Thumbs" + kSep + local + kSep + "100", "File Open Failed"},
      {"gfr /Photos/../device/Photos/Photo Database" + kSep + local + kSep + "100", "File Open Failed"},
      {std::string("gfr /Photos/Photo\rDatabase") + kSep + local + kSep + "100", "File Open Failed"},
      {std::string("gfr /Photos/Photo") + '\0' + "Database" + kSep + local + kSep + "100", "File Open Failed"},
      {"gfr /Photos" + kSep + "x" + kSep + local + kSep + "100", "File Open Failed"},
      {"gfr /Photos/Photo Database" + kSep + local, "File Open Failed"},
      {"gfr /Photos/Photo Database" + kSep + local + kSep + "-1", "File Open Failed"},
      {"gfr /Photos/Photo Database" + kSep + local + kSep + "12x", "File Open Failed"},
      {"gfr /Photos/Photo Database" + kSep + local + kSep + "", "File Open Failed"},
      {"getPart /Photos/Photo Database" + kSep + local + kSep + "4", "File Open Failed"},
      {"getPart /Photos/Photo Database" + kSep + local + kSep + "4" + kSep + "+1", "File Open Failed"},
      {"gfr", "File Open Failed"},
      {"pfr " + local + kSep + "/iTunes_Control/iTunes/iTunesPrefs" + kSep + "8", "File Creation Failed"},
      {"fetch everything", "Unknown request"},
      {"quit now", "Unknown request"},
      {std::string(70000, 'x'), "Request refused"},
  };
  auto tool = Registered();
  ASSERT_TRUE(tool);
  for (const Case& c : cases) {
    // Cut to 80 characters, as one request is 70000 long.
    SCOPED_TRACE(c.request.substr(0, 80));
    tool->Send(c.request + "\n");
    EXPECT_EQ(tool->NextLine(), c.reply);
  }
  // None of the requests may have created a local file, not even the ones whose local path was
  // acceptable.
  EXPECT_TRUE(PrivateNames().empty());
  // The tool still serves after all of them; a line may end in CR LF.
  tool->Send("gfr /Photos/Photo Database" + kSep + local + kSep + "100\r\n");
  EXPECT_EQ(tool->NextLine(), "Copy Finished. Bytes Copied: 8");
}

TEST_F(ToolsTest, DepartedDeviceIsToldAndEveryRequestAnsweredSo) {
  DeviceFile("/Photos/Photo Database", "DATABASE");
  auto tool = Registered();
  ASSERT_TRUE(tool);
  // Makes the folder device leave while the tool keeps running.
  tool->Send("test-detach\n");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  const std::string local = private_ + "/copy";
  // Two requests in one write: each gets its own answer, so the same line is expected twice.
  tool->Send("dmodel\nreg afc\n");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  // A copy's wait ends on its failure before the tool says why.
  tool->Send("gfr /Photos/Photo Database" + kSep + local + kSep + "100\n");
  EXPECT_EQ(tool->NextLine(), "File Open Failed");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  tool->Send("getPart /Photos/Photo Database" + kSep + local + kSep + "4" + kSep + "0\n");
  EXPECT_EQ(tool->NextLine(), "File Open Failed");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  EXPECT_FALSE(fs::exists(local));

  // Back again, it is served once, however often it is announced.
  tool->Send("test-attach\n");
  EXPECT_EQ(tool->NextLine(), "established.");
  // Had the second announcement been served again, "established." would come before the
  // registration's reply and fail the next check.
  tool->Send("test-attach\nreg afc\n");
  EXPECT_EQ(tool->NextLine(), "True-Registered");
  tool->Send("gfr /Photos/Photo Database" + kSep + local + kSep + "100\n");
  EXPECT_EQ(tool->NextLine(), "Copy Finished. Bytes Copied: 8");
}

TEST_F(ToolsTest, UnpairedDeviceIsToldOnceAndTakenWhenPaired) {
  WriteFile(device_ + "/.device-info", "Paired=0\n");
  auto tool = Start(kShell);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->NextLine(), "Callback Registered, IDLE... ");
  EXPECT_EQ(tool->NextLine(), "failed, Pairing Issue");
  // While the device is unpaired, a request is answered as if no device were connected.
  tool->Send("reg afc\n");
  EXPECT_EQ(tool->NextLine(), "False-isconnected");
  // Tried again while attached, the refusal is not told again.
  EXPECT_FALSE(tool->NextLine(1200));
  // Nothing is sent to the tool after this change; it has to find the pairing by its own repeated
  // attempts, within the time NextLine waits.
  WriteFile(device_ + "/.device-info", "Paired=1\n");
  EXPECT_EQ(tool->NextLine(), "established.");
}

TEST_F(ToolsTest, ToolsEndOnQuitEndOfInputAndSigterm) {
  enum class Way { Quit, EndOfInput, Sigterm };
  struct Case {
    std::string program;
    Way way;
  };
  const std::vector<Case> cases = {
      {kShell, Way::Quit},   {kShell, Way::EndOfInput},   {kShell, Way::Sigterm},
      {kWatcher, Way::Quit}, {kWatcher, Way::EndOfInput}, {kWatcher, Way::Sigterm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + std::to_string(static_cast<int>(c.way)));
    auto tool = Start(c.program);
    ASSERT_TRUE(tool);
    // The greeting shows that the tool is up before it is told to end.
    ASSERT_EQ(tool->NextLine(), "Callback Registered, IDLE... ");
    switch (c.way) {
      case Way::Quit: tool->Send("quit\n"); break;
      case Way::EndOfInput: tool->CloseInput(); break;
      case Way::Sigterm: tool->Signal(SIGTERM); break;
    }
    const int status = tool->WaitExit();
    ASSERT_NE(status, -1) << "still running";
    // Also for SIGTERM the tool has to exit by itself: being killed by the signal would fail here,
    // while a handled one gives 128 + 15 = 143.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.way == Way::Sigterm ? 128 + SIGTERM : 0);
  }
}

TEST_F(ToolsTest, ToolsDieWithTheirParent) {
  for (const std::string& program : {kShell, kWatcher}) {
    SCOPED_TRACE(program);
    // Started through the intermediate, the tool isn't our child, so its exit can't be waited for
    // and the end of its output has to show that it is gone.
    auto tool = Start(program, true);
    ASSERT_TRUE(tool);
    ASSERT_EQ(tool->NextLine(), "Callback Registered, IDLE... ");
    tool->KillParent();
    // Its input stays open here: only the parent's death can end it.
    EXPECT_TRUE(tool->OutputEnds());
  }
}

TEST_F(ToolsTest, WatcherTellsEachDeparture) {
  auto watcher = Start(kWatcher);
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->NextLine(), "Callback Registered, IDLE... ");
  // The device is present from the start, so the watcher reports it without being asked.
  EXPECT_EQ(watcher->NextLine(), "Device attached");
  watcher->Send("test-detach\n");
  EXPECT_EQ(watcher->NextLine(), "Disconnected from Callback");
  // It keeps watching: the next arrival is watched in its turn.
  watcher->Send("test-attach\n");
  EXPECT_EQ(watcher->NextLine(), "Device attached");
  // The same device announced again, and the file-transfer tool's requests,
  // are no news to the watcher.
  watcher->Send("test-attach\ndmodel\nreg afc\n");
  // Silence can only be checked for a limited time, here 200 ms. The next departure checks it once
  // more, as any late line would be read in its place.
  EXPECT_FALSE(watcher->NextLine(200));
  watcher->Send("test-detach\n");
  EXPECT_EQ(watcher->NextLine(), "Disconnected from Callback");
  watcher->Send("quit\n");
  EXPECT_TRUE(watcher->OutputEnds());
}

}  // namespace
