#include "app/FileTypes1.h"

namespace FileTypes1 {

void Init() {
  pJPEGImage = std::make_shared<fw::FileType>();
  pJPEGImage->Name = "JPEG Image";
  pJPEGImage->Extensions = "jpg";
  pJPEGImage->MacType = "JPEG";
  pJPEGImage->MacCreator = "";
}

void Release() { pJPEGImage.reset(); }

}  // namespace FileTypes1
