// The main window's preferences file "Kestrova Photo Prefs": 25 big-endian
// fields, written whole each time.
#include <algorithm>
#include <vector>

#include "framework/core/Application.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/MsgBox.h"
#include "framework/core/RenameFile.h"
#include "framework/paint/ScreenArea.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

const char* const kPrefsName = "Kestrova Photo Prefs";
// Each write goes to a new file of its own beside the old one, named this and
// a random suffix, and is renamed over it: a failed write leaves the old file
// as it was, and two instances closing at once never write the same file.
const char* const kPrefsTempPrefix = "Kestrova Photo Prefs.new-";

// Bytes after field 1 up to the end of field 23; fields 24 and 25 are optional.
constexpr int64_t kFixedFieldsThrough23 = 35;

int16_t AsShort(int32_t v) { return static_cast<int16_t>(v); }

// The temporary file of a write goes on every way out but the rename.
struct TempFileGuard {
  fw::Ref<fw::FolderItem> item;
  ~TempFileGuard() {
    if (item) item->Delete();
  }
};

}  // namespace

void MainWindow::WritePrefs() {
  // The user was told at start that the unreadable file stays as it is.
  if (keepPrefsFile) return;
  try {
    auto folder = fw::SpecialFolder::Preferences();
    if (!folder) throw fw::NilObjectException("no preferences folder");
    auto target = folder->Child(kPrefsName);
    if (!target) return;
    TempFileGuard temp;
    auto out = fw::BinaryStream::CreateUnique(*folder, kPrefsTempPrefix, &temp.item);
    if (!out) throw fw::NilObjectException("cannot create the preferences file");
    out->LittleEndian = false;

    auto* app = fw::Application::Instance();
    out->WritePString(app ? app->ShortVersion() : std::string());
    out->WriteShort(1);
    out->WriteShort(AsShort(Left()));
    out->WriteShort(AsShort(Top()));
    out->WriteShort(AsShort(Width()));
    out->WriteShort(AsShort(Height()));
    out->WriteBoolean(isMaximised);
    out->WriteBoolean(Module1::CopyOverOrig);
    out->WriteBoolean(Module1::AutoCheckVersion);
    out->WriteShort(AsShort(AlbumListHeaderCanvas.Width()));
    out->WriteBoolean(ScalePreviewToFit);
    out->WriteBoolean(Module1::ChangeCharsForPC);
    out->WriteBoolean(Module1::UseOldiPodSearch);
    out->WriteBoolean(Module1::winHasBackColor);
    out->WriteShort(AsShort(Module1::winColorRed));
    out->WriteShort(AsShort(Module1::winColorGreen));
    out->WriteShort(AsShort(Module1::winColorBlue));
    out->WriteShort(AsShort(Module1::CopyDestFolderType));
    out->WriteShort(0);
    out->WriteShort(0);
    out->WriteBoolean(Module1::loadThumbnails);
    out->WriteShort(AsShort(Module1::jpegQualityValue));
    out->WriteBoolean(Module1::DontShowBlockDialog);
    out->WriteBoolean(Module1::overrideiPhotoNames);
    out->WriteBoolean(Module1::useDigiDate);
    // On disk before the rename, so a crash never leaves an empty file.
    bool synced = out->Sync();
    bool written = out->Close() && synced;
    if (!written || !fw::RenameFile(*temp.item, *target)) throw fw::NilObjectException("cannot write the preferences file");
    temp.item = nullptr;
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Write Prefs");
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in Write Prefs");
  }
}

bool MainWindow::ReadPrefs() {
  try {
    auto folder = fw::SpecialFolder::Preferences();
    auto file = folder ? folder->Child(kPrefsName) : nullptr;

    std::vector<fw::ScreenArea> screens;
    for (int i = 0; i < fw::Window::ScreenCount(); ++i) {
      screens.push_back(fw::AvailableScreenArea(i));
      fw::Thread::YieldPoint();
    }

    if (!folder) throw fw::NilObjectException("no preferences folder");
    if (!file || !file->Exists()) return false;
    auto in = fw::BinaryStream::Open(*file);
    if (!in) {
      // Unreadable (its mode, a FIFO or a folder in its place): writing at
      // quit would put the defaults over what it holds.
      // Told once, in words; the place-name message would only repeat it.
      if (!keepPrefsFile) {
        keepPrefsFile = true;
        fw::MsgBox("The settings file \"" + file->NativePath() +
                   "\" could not be read. Kestrova Photo starts with its default settings and will not change "
                   "that file.");
      }
      return false;
    }
    in->LittleEndian = false;

    std::string version = in->ReadPString();
    // A file cut short before field 23 is damaged: keep every current value.
    if (in->Length() < 1 + static_cast<int64_t>(version.size()) + kFixedFieldsThrough23) {
      in->Close();
      return true;
    }
    in->ReadShort();  // format number
    int32_t left = in->ReadShort();
    int32_t top = in->ReadShort();
    int32_t width = in->ReadShort();
    int32_t height = in->ReadShort();

    // A frame that cannot be seen and grabbed on the screens as they are now
    // (a huge size, a screen since removed) is dropped for the window's own;
    // the settings still apply.
    bool frameFits =
        width >= MinWidth() && height >= MinHeight() && fw::FrameFitsScreens(left, top, width, height, screens);

    bool maximised = in->ReadBoolean();
    if (frameFits) {
      SetLeft(left);
      SetTop(top);
      SetWidth(width);
      SetHeight(height);
      // After the frame: taking the stored size raises Resized, which would
      // clear the flag again at once.
      isMaximised = maximised;
    }
    Module1::CopyOverOrig = in->ReadBoolean();
    Module1::AutoCheckVersion = in->ReadBoolean();
    MoveWindowControls(in->ReadShort());
    ScalePreviewToFit = in->ReadBoolean();
    ScaleToFitCheckbox.SetValue(ScalePreviewToFit);
    Module1::ChangeCharsForPC = in->ReadBoolean();
    Module1::UseOldiPodSearch = in->ReadBoolean();
    Module1::winHasBackColor = in->ReadBoolean();
    Module1::winColorRed = in->ReadShort();
    Module1::winColorGreen = in->ReadShort();
    Module1::winColorBlue = in->ReadShort();
    Module1::UpdateWindowColor();
    // Out-of-range values from a damaged or foreign file would break export.
    Module1::CopyDestFolderType = std::clamp<int32_t>(in->ReadShort(), 0, 1);
    in->ReadShort();
    in->ReadShort();
    Module1::loadThumbnails = in->ReadBoolean();
    Module1::jpegQualityValue = std::clamp<int32_t>(in->ReadShort(), 10, 100);
    Module1::DontShowBlockDialog = in->ReadBoolean();
    if (in->Position() < in->Length()) Module1::overrideiPhotoNames = in->ReadBoolean();
    if (in->Position() < in->Length()) Module1::useDigiDate = in->ReadBoolean();
    in->Close();
    return true;
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Read Prefs");
    return false;
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in Read Prefs");
    return false;
  }
}

void MainWindow::RestoreDefaults() {
  try {
    SetTop(50);
    SetLeft(30);
    SetWidth(689);
    SetHeight(500);
    Module1::CopyDestFolderType = 1;
    Module1::CopyOverOrig = true;
    Module1::AutoCheckVersion = true;
    Module1::ChangeCharsForPC = true;
    Module1::UseOldiPodSearch = false;
    Module1::winHasBackColor = false;
    Module1::winColorRed = 128;
    Module1::winColorGreen = 128;
    Module1::winColorBlue = 255;
    Module1::UpdateWindowColor();
    MoveWindowControls(133);
    ScalePreviewToFit = true;
    ScaleToFitCheckbox.SetValue(true);
    Module1::loadThumbnails = true;
    Module1::jpegQualityValue = 80;
    Module1::DontShowBlockDialog = false;
    Module1::overrideiPhotoNames = false;
    Module1::useDigiDate = false;
    WritePrefs();
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Restore Defaults");
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in Restore Defaults");
  }
}
