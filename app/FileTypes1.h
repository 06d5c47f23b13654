#pragma once
// The program's file types: JPEG images, for the save dialogs.
#include "framework/widgets/FileType.h"
#include "framework/core/Object.h"

namespace FileTypes1 {

inline fw::Ref<fw::FileType> pJPEGImage;

// Declares the file types at start; Release drops them at exit.
void Init();
void Release();

}  // namespace FileTypes1
