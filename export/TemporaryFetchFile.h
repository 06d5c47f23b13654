#pragma once
// A file of its own in the program's temporary folder for one fetch from a
// device: the device tool or the bridge writes it, the fetch reads it, and it
// is deleted with the last reference. Two fetches never share one, so a
// fetch started while another waits can neither read nor clobber its bytes.
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"

class TemporaryFetchFile {
 public:
  // The prefix every such file's name starts with; what is left of them
  // (after a crash) is removed with the other working files.
  static constexpr const char* kPrefix = "Kva_Temp_Buffer_";

  // A name of its own in the temporary folder, base followed by a unique
  // suffix; nothing is there yet. Nil when the temporary folder is refused.
  static fw::Ref<TemporaryFetchFile> Make(const std::string& base);

  explicit TemporaryFetchFile(fw::Ref<fw::FolderItem> item) : item_(std::move(item)) {}
  ~TemporaryFetchFile();
  TemporaryFetchFile(const TemporaryFetchFile&) = delete;
  TemporaryFetchFile& operator=(const TemporaryFetchFile&) = delete;

  const fw::FolderItem& Item() const { return *item_; }
  // Something was written: a regular file of at least one byte is there.
  bool HasData() const;
  // Removes what is there, if anything.
  void Delete();

 private:
  fw::Ref<fw::FolderItem> item_;
};
