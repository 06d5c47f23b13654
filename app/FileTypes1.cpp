#include "app/FileTypes1.h"

#include "framework/widgets/FileDialogs.h"

namespace FileTypes1 {

void Init() {
  pJPEGImage = std::make_shared<fw::FileType>();
  pJPEGImage->Name = "JPEG Image";
  pJPEGImage->Extensions = "jpg";
  pJPEGImage->MacType = "JPEG";
  pJPEGImage->MacCreator = "";
  // Known to the save dialog, whose filter names it.
  fw::DeclareFileType(pJPEGImage);
}

void Release() { pJPEGImage.reset(); }

}  // namespace FileTypes1
