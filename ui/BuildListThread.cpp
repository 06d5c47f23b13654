#include "ui/BuildListThread.h"

#include <new>

#include "framework/MsgBox.h"
#include "library/Module1.h"
#include "ui/ProgressWindowMain.h"

BuildListThread::BuildListThread() : reader_(*this), thumbnails_(*this, this) {}
BuildListThread::~BuildListThread() = default;

void BuildListThread::Event_Run() {
  // A load is started from the main window, which brings the run's steps
  // (file choice, stages, hand-off) with it; a bare thread has nothing to load.
}

void BuildListThread::MakeSplitters() { reader_.MakeSplitters(); }

void BuildListThread::ReadPhotoDatabase(const fw::FolderItem& file) {
  try {
    reader_.ReadPhotoDatabase(file);
  } catch (const std::bad_alloc&) {
    Message(ThumbnailLoader::kNotEnoughMemory());
    Module1::CancelList = true;
  }
}

void BuildListThread::CreateThumPics() { thumbnails_.CreateThumPics(); }

void BuildListThread::DeleteThumbFiles() { thumbnails_.DeleteThumbFiles(); }

void BuildListThread::SetStage(const std::string& text) { ProgressWindowMain::Instance().StatusText1.SetText(text); }

void BuildListThread::SetPart(const std::string& text) { ProgressWindowMain::Instance().StatusText2.SetText(text); }

void BuildListThread::SetMaximum(int maximum) { ProgressWindowMain::Instance().ProgressBar1.SetMaximum(maximum); }

void BuildListThread::SetValue(int value) { ProgressWindowMain::Instance().ProgressBar1.SetValue(value); }

void BuildListThread::Step(int value) { ProgressWindowMain::Instance().MoveBar(value); }

void BuildListThread::Message(const std::string& text) { fw::MsgBox(text); }

void BuildListThread::Yield() { fw::Thread::YieldPoint(); }

void BuildListThread::FetchDeviceFile(const std::string& /*devicePath*/, const fw::FolderItem& /*local*/) {
  // No iOS device can be reached yet: the copy stays missing and the photo
  // gets no thumbnail, as after any failed fetch.
}
