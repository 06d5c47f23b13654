// The preview, Quick Save and the Copy button on a library loaded from a
// disk-mode iPod the way the window loads it: the versions fetched from the
// volume, the saved files checked as a user would check them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/iPhoneShell.h"
#include "export/ExportedPhotoFile.h"
#include "framework/widgets/DialogScript.h"
#include "app/FileTypes1.h"
#include "framework/core/Date.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Jpeg.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/BuildListThread.h"
#include "ui/CopyThread.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

namespace fs = std::filesystem;
using fw::testing::DialogScript;

// A tool that never registers, or registers at its third look.
class SlowTool : public iPhoneShell {
 public:
  int looksUntilRegistered = -1;  // -1: never
  void ConnectiPhone() override {
    ++connects;
    if (looksUntilRegistered < 0) return;
    timer_.SetPeriod(looksUntilRegistered);
    timer_.Action = [this] { isRegisterediPhone = true; };
    timer_.SetMode(fw::Timer::ModeSingle);
  }
  int connects = 0;

 private:
  fw::Timer timer_;
};

// Writes past bytes fail as on a full disk, for as long as it lives (it
// works for root too, unlike a read-only folder).
class DiskFullAfter {
 public:
  explicit DiskFullAfter(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~DiskFullAfter() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

// A device tool that answers each slice request a few milliseconds later
// with a 320 x 240 slice of one colour, the colour told by the offset asked for.
class AnsweringTool : public iPhoneShell {
 public:
  AnsweringTool() {
    isConnectediPhone = isRegisterediPhone = true;
    timer_.SetPeriod(30);
    timer_.Action = [this] { Answer(); };
  }
  std::vector<std::string> requests;

 protected:
  void WriteLine(const std::string& line) override {
    requests.push_back(line);
    timer_.SetMode(fw::Timer::ModeSingle);
  }

 private:
  void Answer() {
    // "getPart <remote> ||| <local> ||| <length> ||| <offset>"
    const std::string& line = requests.back();
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      const size_t next = line.find(" ||| ", at);
      fields.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
      if (next == std::string::npos) break;
      at = next + 5;
    }
    const fixtures::Rgb colour = std::stoi(fields.at(3)) == 0 ? fixtures::Rgb{200, 0, 0} : fixtures::Rgb{0, 0, 200};
    fixtures::WriteFile(fields.at(1), fixtures::EncodeSlot(fixtures::SlotLayout::RGB565LE, 320, 240, 153600,
                                                           fixtures::SolidPattern(colour)));
    lastCopyError = 0;
    waitingForFile = false;
  }
  fw::Timer timer_;
};

class ExportFromWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    root_ = fixtures::MakeTempFolder("kp-export-window");
    env_.Set("XDG_CONFIG_HOME", root_ + "/config");
    env_.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
    env_.Set("KESTROVA_VOLUMES", "");
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/out");
    W().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    Module1::thumbSpacing = 60;
    Module1::CopyOverOrig = true;
    Module1::ChangeCharsForPC = true;
    Module1::CopyDestFolderType = 1;
    Module1::jpegQualityValue = 80;
  }
  void TearDown() override {
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    ::chmod((root_ + "/out").c_str(), 0755);
    fixtures::RemoveTree(root_);
    Reset();
  }
  static void Reset() { tables::ResetDeviceState(); }
  MainWindow& W() { return MainWindow::Instance(); }

  // Writes the library as a volume, lists it as the chosen iPod and loads it.
  void Load(fixtures::IpodLibrary& lib) {
    const std::string pod = root_ + "/pod";
    lib.Write(pod);
    env_.Append("KESTROVA_VOLUMES", pod);
    Module1::aAvailableiPods.Redim(0);
    Module1::aAvailableiPodPaths.Redim(0);
    Module1::aAvailableiPods(0) = 1;
    Module1::aAvailableiPodPaths(0) = pod;
    Module1::currentiPodPath = pod;
    W().VolumePopup.DeleteAllRows();
    W().VolumePopup.AddRow("pod");
    W().VolumePopup.SetListIndex(0);
    Module1::iPodFound = true;
    auto load = std::make_shared<BuildListThread>();
    load->Run();
    ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
    ASSERT_TRUE(DialogScript::Messages().empty()) << DialogScript::Messages().front();
    ASSERT_EQ(Module1::totalImages, lib.PhotoCount());
  }
  void Choose(const std::string& version) {
    for (int i = 0; i < W().PreviewSizePopup.ListCount(); ++i)
      if (W().PreviewSizePopup.List(i) == version) W().PreviewSizePopup.SetListIndex(i);
    ASSERT_EQ(W().PreviewSizePopup.Text(), version);
  }
  fw::Ref<fw::FolderItem> Out(const std::string& name = "") {
    return std::make_shared<fw::FolderItem>(root_ + "/out" + (name.empty() ? "" : "/" + name));
  }
  // The picture of a JPEG file; nil when it is none.
  static fw::Ref<fw::Picture> Jpeg(const std::string& path) {
    fw::JPEGImporter importer;
    importer.Data = fixtures::ReadFile(path);
    return importer.Import() ? importer.Picture : nullptr;
  }
  // The texts of the message boxes shown (the choosers' prompts left out).
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& d : DialogScript::Shown())
      if (d.kind == "msgbox") texts.push_back(d.message);
    return texts;
  }
  static int64_t ModificationTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : -1;
  }
  void RunCopy() {
    std::make_shared<CopyThread>()->Run();
    ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
    EXPECT_FALSE(Module1::CancelList);
    EXPECT_FALSE(ProgressWindowMain::Exists());
  }

  ScopedEnv env_;
  std::string root_;
};

TEST_F(ExportFromWindowTest, PreviewShowsEachStoredVersionAndNeverAnotherPhotosPicture) {
  fixtures::IpodLibrary lib(fixtures::IpodVideo(), 3);
  lib.AddLibraryAlbum();
  // Photo 2 has no TV-output version.
  lib.db.photos[2].variants.erase(
      std::remove_if(lib.db.photos[2].variants.begin(), lib.db.photos[2].variants.end(),
                     [](const auto& v) { return v.byteSize == 691200; }),
      lib.db.photos[2].variants.end());
  Load(lib);
  // The hand-off previews photo 0 at the first version the library offers.
  ASSERT_EQ(W().PreviewSizePopup.Text(), "TV output");
  ASSERT_TRUE(Module1::previewPic);
  // The frame cut by its padding and narrowed for the TV's pixels.
  const int32_t vPad = Module1::aVideoInfo(0, 3), hPad = Module1::aVideoInfo(0, 4);
  EXPECT_EQ(Module1::previewPic->Width(),
            vPad > 0 || hPad > 0 ? static_cast<int>((Module1::aVideoInfo(0, 6) - hPad) / 1.0975) : 656);
  EXPECT_EQ(Module1::previewPic->Height(), vPad > 0 || hPad > 0 ? Module1::aVideoInfo(0, 5) - vPad : 480);

  Choose("iPod Screen");
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(Module1::previewPic->Width(), 320);
  EXPECT_EQ(Module1::previewPic->Height(), 240);

  Choose("TV output");
  W().NextPreviewAction();
  W().NextPreviewAction();
  ASSERT_EQ(Module1::currentPreview, 2);
  EXPECT_FALSE(Module1::previewPic) << "photo 1's picture stayed for photo 2";
  // The same photo without the version keeps its own picture.
  Choose("iPod Screen");
  ASSERT_TRUE(Module1::previewPic);
  Choose("TV output");
  EXPECT_TRUE(Module1::previewPic);
}

TEST_F(ExportFromWindowTest, MissingOriginalShowsTheNotFoundPicture) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 2, {.fullResolution = true});
  lib.AddLibraryAlbum();
  Load(lib);
  ASSERT_EQ(W().PreviewSizePopup.Text(), "Full Resolution");
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(Module1::previewPic->Width(), 160);  // the fixture's original
  fs::remove_all(root_ + "/pod/Photos/Full Resolution");
  W().DrawPreview(0);
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(Module1::previewPic->Width(), 2048);
  EXPECT_EQ(Module1::previewPic->Height(), 1500);
  EXPECT_EQ(Module1::previewPic->RGBSurface().Pixel(5, 5), fw::RGB(0, 0, 0));
}

TEST_F(ExportFromWindowTest, QuickSaveWritesTheShownVersionAsJpegDatedFromThePhoto) {
  fixtures::IpodLibrary lib(fixtures::IpodVideo(), 2);
  lib.AddLibraryAlbum();
  Load(lib);
  Choose("iPod Screen");
  // The TV-output image is taken whatever the menu says.
  const std::string path = root_ + "/out/saved.jpg";
  fixtures::WriteFile(path, "an older file");
  DialogScript::PushFolder(Out("saved.jpg"));
  W().QuickSaveButton_Action();
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "savefile");
  EXPECT_EQ(DialogScript::Shown()[0].message, Module1::aImageName(0) + ".jpg");
  auto saved = Jpeg(path);
  ASSERT_TRUE(saved);
  // The TV-output picture, as the preview showed it.
  W().PreviewSizePopup.SetListIndex(0);
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(saved->Width(), Module1::previewPic->Width());
  EXPECT_EQ(saved->Height(), Module1::previewPic->Height());
  EXPECT_EQ(ModificationTime(path), ExportedPhotoFile::PhotoDate(0, false).ToUnixTime());
  for (const auto& entry : fs::directory_iterator(root_ + "/out"))
    EXPECT_EQ(entry.path().filename(), "saved.jpg") << "a temporary file was left";

  // Cancelling the dialog writes nothing.
  DialogScript::Clear();
  DialogScript::PushFolder(nullptr);
  W().QuickSaveButton_Action();
  EXPECT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/out"), fs::directory_iterator()), 1);
}

TEST_F(ExportFromWindowTest, QuickSaveCopiesTheOriginalAndKeepsAnOldFileWhenTheDiskIsFull) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 1, {.fullResolution = true});
  lib.AddLibraryAlbum();
  Load(lib);
  const std::string original = root_ + "/pod/Photos/Full Resolution/2007/01/01/IMG_0001.JPG";
  std::string originalPath;
  for (const auto& e : fs::recursive_directory_iterator(root_ + "/pod/Photos/Full Resolution"))
    if (e.is_regular_file()) originalPath = e.path();
  ASSERT_FALSE(originalPath.empty());

  // The original's date on the iPod; the copy keeps it ("Use Digitized Date" is off).
  const fw::Date onTheiPod(3230000000.0);
  ASSERT_TRUE(fw::FolderItem(originalPath).SetModificationDate(onTheiPod));
  Module1::useDigiDate = false;
  FileTypes1::Init();  // as at start: the dialog's filter names the declared type
  DialogScript::PushFolder(Out("copy.JPG"));
  W().QuickSaveButton_Action();
  FileTypes1::Release();
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].message, fs::path(originalPath).filename().string());
  EXPECT_EQ(DialogScript::Shown()[0].explanation, "JPEG image (*.jpg *.jpeg)");
  EXPECT_EQ(fixtures::ReadFile(root_ + "/out/copy.JPG"), fixtures::ReadFile(originalPath));
  EXPECT_EQ(fw::FolderItem(root_ + "/out/copy.JPG").ModificationDate().ToUnixTime(), onTheiPod.ToUnixTime());

  fixtures::WriteFile(root_ + "/out/old.JPG", "keep me");
  DialogScript::Clear();
  DialogScript::PushFolder(Out("old.JPG"));
  {
    DiskFullAfter full(100);
    W().QuickSaveButton_Action();
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Previous file can not be deleted."});
  EXPECT_EQ(fixtures::ReadFile(root_ + "/out/old.JPG"), "keep me");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/out"), fs::directory_iterator()), 2);
  (void)original;
}

TEST_F(ExportFromWindowTest, QuickSaveOfAFileThatCannotBeHadSavesNoPlaceholder) {
  // A high-resolution library on a disk-mode iPod fetches no photo file.
  tables::Fill({1});
  Module1::aFullScrInfo(0, 0) = 4005;
  Module1::aFullScrFile(0) = "/Thumbs/F4005_1.ithmb";
  Module1::currentiPodPath = root_;
  fixtures::WriteFile(root_ + "/Photos/Thumbs/F4005_1.ithmb", "x");
  W().PreviewSizePopup.DeleteAllRows();
  W().PreviewSizePopup.AddRow("High Resolution");
  W().PreviewSizePopup.SetListIndex(0);
  DialogScript::Clear();
  W().QuickSaveButton_Action();
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "msgbox");
  // The preview shows what the fetch gave: the missing-file picture.
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(Module1::previewPic->Width(), 2048);
}

TEST_F(ExportFromWindowTest, CopyButtonWritesEveryCheckedPhotoIntoItsAlbumFolder) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 3);
  lib.AddLibraryAlbum("Photo Library");
  lib.AddAlbum("Trip: day 1", {0, 2});
  Load(lib);
  // The hand-off checked the current album (album 0); check album 1 too.
  for (int i = 0; i < 2; ++i) Module1::isSelected(1, i) = true;
  Module1::aAlbumSelected(1) = 1;
  Module1::CopyOverOrig = false;
  const std::string clash = root_ + "/out/Photo Library/" + Module1::aImageName(1) + ".jpg";
  fixtures::WriteFile(clash, "mine");

  DialogScript::PushFolder(Out());
  W().CopyButton_Action();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_FALSE(ProgressWindowMain::Exists());

  for (int p : {0, 2}) {
    auto pic = Jpeg(root_ + "/out/Photo Library/" + Module1::aImageName(p) + ".jpg");
    ASSERT_TRUE(pic) << p;
    EXPECT_EQ(pic->Width(), 176);
    EXPECT_TRUE(Jpeg(root_ + "/out/Trip_ day 1/" + Module1::aImageName(p) + ".jpg")) << p;
  }
  EXPECT_EQ(fixtures::ReadFile(clash), "mine");
  // The run ends by saying what it left out.
  const auto messages = Boxes();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("1 photo was skipped: a file of the same name was already there"), std::string::npos)
      << messages[0];
}

TEST_F(ExportFromWindowTest, CopyRunChecksBeforeItStarts) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"no photos", [] {}, {"No Images Selected"}},
      {"no device", [] { tables::Fill({2}); }, {"No iPod Found"}},
      {"nothing checked",
       [] {
         tables::Fill({2});
         Module1::iPodFound = true;
       },
       {"No files Found to copy"}},
      {"chooser cancelled",
       [] {
         tables::Fill({2});
         Module1::iPodFound = true;
         Module1::aAlbumSelected(0) = 1;
         Module1::isSelected(0, 0) = true;
         DialogScript::PushFolder(nullptr);
       },
       {}},
      {"folder gone",
       [this] {
         tables::Fill({2});
         Module1::iPodFound = true;
         Module1::aAlbumSelected(0) = 1;
         Module1::isSelected(0, 0) = true;
         DialogScript::PushFolder(Out("gone"));
       },
       {"Destination folder does not exist"}},
  };
  for (const Case& c : cases) {
    Reset();
    c.setup();
    Module1::CancelList = true;  // left from an earlier run
    RunCopy();
    EXPECT_EQ(Boxes(), c.messages) << c.what;
  }
}

TEST_F(ExportFromWindowTest, DeviceToolThatNeverRegistersEndsTheRun) {
  tables::Fill({2});
  Module1::aAlbumSelected(0) = 1;
  Module1::isSelected(0, 0) = true;
  Module1::MobileDeviceFound = true;
  Module1::iPodFound = true;  // a disk-mode iPod as well: the run still ends
  auto tool = std::make_shared<SlowTool>();
  tool->displayNameMD = "iPhone";
  Module1::ipSHL = tool;
  auto run = std::make_shared<CopyThread>();
  run->connectWaitStepMs = 5;
  run->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  EXPECT_EQ(tool->connects, 1);
  EXPECT_EQ(DialogScript::Messages(), std::vector<std::string>{"iPhone not found"});
  EXPECT_FALSE(Module1::MobileDeviceFound);
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_FALSE(ProgressWindowMain::Exists());

  // One that registers in time lets the run go on to the folder choice.
  Reset();
  tables::Fill({2});
  Module1::aAlbumSelected(0) = 1;
  Module1::isSelected(0, 0) = true;
  Module1::MobileDeviceFound = true;
  tool = std::make_shared<SlowTool>();
  tool->looksUntilRegistered = 20;
  Module1::ipSHL = tool;
  DialogScript::PushFolder(nullptr);
  run = std::make_shared<CopyThread>();
  run->connectWaitStepMs = 5;
  run->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "selectfolder");
  Module1::ipSHL.reset();
}

TEST_F(ExportFromWindowTest, TablesThatShrinkUnderTheRunEndItWithTheSheetClosed) {
  tables::Fill({2});
  Module1::iPodFound = true;
  Module1::aAlbumSelected(0) = 1;
  Module1::isSelected(0, 0) = true;
  // The album claims more photos than its tables hold.
  Module1::aAlbumInfo(0) = 9;
  DialogScript::PushFolder(Out());
  RunCopy();
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{
                "iPod must be in Manual Mode. Please follow instructions in Read Me (OutOfBoundsException in CopyThread)"});
}

// A preview asked for while another waits for the device tool is not lost:
// it runs once the first is done, and the pane ends on the photo asked for last.
TEST_F(ExportFromWindowTest, PreviewAskedForDuringADeviceWaitRunsAfterIt) {
  tables::Fill({2});
  for (int p = 0; p < 2; ++p) {
    Module1::aFullScrInfo(p, 0) = 1024;
    Module1::aFullScrInfo(p, 1) = p * 153600;
    Module1::aFullScrInfo(p, 2) = 153600;
    Module1::aFullScrFile(p) = ":Thumbs:F1024_1.ithmb";
  }
  Module1::MobileDeviceFound = true;
  auto temporary = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(temporary);
  fixtures::WriteFile(temporary->NativePath() + "/Photo Database", "copied library");
  auto tool = std::make_shared<AnsweringTool>();
  Module1::ipSHL = tool;
  W().PreviewSizePopup.DeleteAllRows();
  W().PreviewSizePopup.AddRow("iPod Screen");
  W().PreviewSizePopup.SetListIndex(0);  // previews photo 0
  ASSERT_TRUE(Module1::previewPic);

  fw::Timer click;
  click.SetPeriod(5);
  click.Action = [this] {
    Module1::currentPreview = 1;
    W().DrawPreview(1);
  };
  click.SetMode(fw::Timer::ModeSingle);
  W().DrawPreview(0);
  fw::Thread::Sleep(300);
  EXPECT_EQ(tool->requests.size(), 3u);
  EXPECT_NE(tool->requests.back().find("getPart /Photos/Thumbs/F1024_1.ithmb ||| "), std::string::npos)
      << tool->requests.back();
  ASSERT_TRUE(Module1::previewPic);
  const uint32_t px = Module1::previewPic->RGBSurface().Pixel(10, 10);
  EXPECT_GT(px & 0xFF, 190u) << "photo 1 is blue";
  EXPECT_LT((px >> 16) & 0xFF, 20u) << "photo 0 is red";
  // Each fetch had its own file, and none is left.
  for (int i = 1; i <= temporary->Count(); ++i)
    EXPECT_NE(temporary->Item(i)->Name().rfind("Kva_Temp_Buffer_", 0), 0u) << temporary->Item(i)->Name();
  fixtures::RemoveTree(temporary->NativePath() + "/Photo Database");
  Module1::ipSHL.reset();
}

}  // namespace
