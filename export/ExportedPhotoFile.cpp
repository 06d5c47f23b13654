#include "export/ExportedPhotoFile.h"

#include <cerrno>
#include <cstring>

#include "framework/core/BinaryStream.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/RenameFile.h"
#include "imaging/Module1Decoders.h"
#include "library/Module1.h"

namespace {

std::string Reason(int code) { return code ? std::string(std::strerror(code)) : std::string("unknown error"); }

// A new file beside target, under the temporary copy name; nil when the
// folder takes no new file.
fw::Ref<fw::BinaryStream> CreateBeside(const fw::FolderItem& target, int32_t photo, fw::Ref<fw::FolderItem>& item,
                                       std::string& error) {
  auto folder = target.Parent();
  if (!folder) {
    error = "the folder of " + target.NativePath() + " is not there";
    return nullptr;
  }
  // The folder is not tested first: the one the user chose may be reached
  // through a link, which is no folder item of its own. Shared: once renamed,
  // the file is the user's like any other, not a private one.
  errno = 0;
  auto stream = fw::BinaryStream::CreateUnique(*folder, "NeedToRename_" + std::to_string(photo) + "-", &item, true);
  if (stream) return stream;
  if (errno == ENOENT || errno == ENOTDIR)
    error = "the folder " + folder->NativePath() + " is not there";
  else
    error = "no new file can be made in " + folder->NativePath() + ": " + Reason(errno);
  return nullptr;
}

// Puts the finished temporary file in target's place. Only a replace waits
// for the new bytes to reach the disk: that is when an old file is at stake.
bool Finish(fw::FolderItem& temporary, const fw::FolderItem& target, std::string& error) {
  const bool replacing = target.Exists();
  if (replacing && target.Directory()) {
    error = target.NativePath() + " is a folder";
    temporary.Delete();
    return false;
  }
  errno = 0;
  if (!fw::RenameFile(temporary, target, replacing)) {
    error = "it cannot be named " + target.Name() + ": " + Reason(errno);
    temporary.Delete();
    return false;
  }
  return true;
}

// The column of aImageInfo that holds the date asked for.
int64_t DateColumn(bool digitized) { return digitized ? 3 : 2; }

bool HasDate(int32_t photo, int64_t column) {
  return photo >= 0 && photo <= Module1::aImageInfo.UBound(1) && column <= Module1::aImageInfo.UBound(2);
}

}  // namespace

bool ExportedPhotoFile::TargetIsFree(const fw::FolderItem& target) { return !target.Exists() || Module1::CopyOverOrig; }

bool ExportedPhotoFile::WriteJPEG(const fw::Picture& picture, const fw::FolderItem& target, int32_t quality,
                                  int32_t photo, std::string& error) {
  fw::JPEGExporter exporter;
  exporter.Quality = quality;
  const std::string bytes = exporter.Export(picture);
  if (bytes.empty()) {
    error = "the picture could not be encoded";
    return false;
  }
  fw::Ref<fw::FolderItem> temporary;
  auto stream = CreateBeside(target, photo, temporary, error);
  if (!stream) return false;
  errno = 0;
  stream->Write(bytes);
  if (!stream->Close()) {
    error = "writing " + target.Name() + " failed: " + Reason(errno);
    temporary->Delete();
    return false;
  }
  return Finish(*temporary, target, error);
}

bool ExportedPhotoFile::CopyBytes(const fw::FolderItem& source, const fw::FolderItem& target, int32_t photo,
                                  std::string& error) {
  // Checked before anything is made: the copy would refuse it with a reason
  // that reads as if it were a folder.
  if (!source.IsFile()) {
    error = source.NativePath() + (source.Exists() ? " is not a regular file" : " is not there");
    return false;
  }
  fw::Ref<fw::FolderItem> temporary;
  auto stream = CreateBeside(target, photo, temporary, error);
  if (!stream) return false;
  stream->Close();
  if (!source.CopyFileTo(*temporary)) {
    error = "copying " + source.Name() + " failed: " + Reason(source.LastErrorCode());
    temporary->Delete();
    return false;
  }
  return Finish(*temporary, target, error);
}

fw::Ref<fw::Picture> ExportedPhotoFile::PaddingCrop(const fw::Ref<fw::Picture>& picture, int32_t vPad, int32_t hPad,
                                                    int32_t height, int32_t width) {
  if (!picture || (vPad <= 0 && hPad <= 0)) return picture;
  return Module1::CropPadding(*picture, vPad, hPad, height, width);
}

fw::Date ExportedPhotoFile::PhotoDate(int32_t photo, bool digitized) {
  const int64_t column = DateColumn(digitized);
  const uint32_t seconds = HasDate(photo, column) ? Module1::aImageInfo(photo, column) : 0;
  return fw::Date(static_cast<double>(seconds));
}

void ExportedPhotoFile::DateStamp(const fw::FolderItem& target, int32_t photo, bool digitized) {
  // A photo outside the table has no date; 1904 would be stamped instead.
  if (!target.Exists() || !HasDate(photo, DateColumn(digitized))) return;
  fw::FolderItem file(target.NativePath());
  file.SetModificationDate(PhotoDate(photo, digitized));
}
