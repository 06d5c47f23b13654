#include "export/ExportedPhotoFile.h"

#include <cerrno>
#include <cstring>

#include "framework/BinaryStream.h"
#include "framework/Jpeg.h"
#include "framework/RenameFile.h"
#include "imaging/Module1Decoders.h"
#include "library/Module1.h"

namespace {

std::string Reason(int code) { return code ? std::string(std::strerror(code)) : std::string("unknown error"); }

// A new file beside target, under the temporary copy name; nil when the
// folder takes no new file.
fw::Ref<fw::BinaryStream> CreateBeside(const fw::FolderItem& target, int32_t photo, fw::Ref<fw::FolderItem>& item,
                                       std::string& error) {
  auto folder = target.Parent();
  if (!folder || !folder->Directory()) {
    error = "the folder " + (folder ? folder->NativePath() : target.NativePath()) + " is not there";
    return nullptr;
  }
  errno = 0;
  auto stream = fw::BinaryStream::CreateUnique(*folder, "NeedToRename_" + std::to_string(photo) + "-", &item);
  if (!stream) error = "no new file can be made in " + folder->NativePath() + ": " + Reason(errno);
  return stream;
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
  const int64_t column = digitized ? 3 : 2;
  uint32_t seconds = 0;
  if (photo >= 0 && photo <= Module1::aImageInfo.UBound(1) && column <= Module1::aImageInfo.UBound(2))
    seconds = Module1::aImageInfo(photo, column);
  return fw::Date(static_cast<double>(seconds));
}

void ExportedPhotoFile::DateStamp(const fw::FolderItem& target, int32_t photo, bool digitized) {
  if (!target.Exists()) return;
  fw::FolderItem file(target.NativePath());
  file.SetModificationDate(PhotoDate(photo, digitized));
}
