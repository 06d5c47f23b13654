#include "export/TemporaryFetchFile.h"

#include "framework/core/BinaryStream.h"

fw::Ref<TemporaryFetchFile> TemporaryFetchFile::Make(const std::string& base) {
  auto temporary = fw::SpecialFolder::Temporary();
  if (!temporary) return nullptr;
  fw::Ref<fw::FolderItem> item;
  // The unique create reserves a name no file had; it is emptied again so
  // that a file there afterwards is the fetch's own.
  auto stream = fw::BinaryStream::CreateUnique(*temporary, base + "-", &item);
  if (!stream || !item) return nullptr;
  stream->Close();
  item->Delete();
  return std::make_shared<TemporaryFetchFile>(item);
}

TemporaryFetchFile::~TemporaryFetchFile() { Delete(); }

bool TemporaryFetchFile::HasData() const { return item_->IsFile() && item_->Length() > 0; }

void TemporaryFetchFile::Delete() {
  if (item_->Exists()) item_->Delete();
}
