#pragma once
// A byte stream over a file. LittleEndian governs multi-byte values; reads
// past the end return what is there (zero for numbers) and set EOF.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"

namespace fw {

class FolderItem;

class BinaryStream {
 public:
  // nil when the file cannot be opened or is not a regular file (a folder, a
  // FIFO, a device); never blocks in the open.
  static Ref<BinaryStream> Open(const FolderItem& file, bool readWrite = false);
  // Replaces an existing regular file; a link in the way is replaced by the
  // new file, not written through. nil when the file cannot be made, or when
  // something that is not a regular file (a folder, a FIFO, a device) is there.
  static Ref<BinaryStream> Create(const FolderItem& file);
  // A new, empty file in folder under the name prefix followed by a random
  // suffix never used before in that folder, so writers running at once
  // never share a file. It is the user's alone (mode 0600) unless shared,
  // when it gets the rights of any new file of the user's (0666 less the
  // umask): for a file that is renamed into place as the user's own.
  // created receives the new file's item. nil when prefix is not part of a
  // valid name or the folder takes no new file.
  static Ref<BinaryStream> CreateUnique(const FolderItem& folder, const std::string& prefix,
                                        Ref<FolderItem>* created, bool shared = false);
  ~BinaryStream();

  bool LittleEndian = true;

  int64_t Position() const { return position_; }
  void SetPosition(int64_t p) { position_ = p; }
  int64_t Length() const;
  // End of file reached (EOF is a C macro, hence the longer name).
  bool EndOfFile() const;

  std::string Read(int64_t count);
  // The same straight into a block (no copy of the bytes in between, and no
  // clearing of the block first): fewer bytes than count at the end of the file.
  MemoryBlock ReadBlock(int64_t count);
  // Up to count bytes into the caller's memory at into, from the position
  // on; the bytes read, fewer at the end of the file. No copy is kept.
  int64_t ReadInto(void* into, int64_t count);
  uint8_t ReadByte();
  int16_t ReadShort();
  uint16_t ReadUShort();
  int32_t ReadLong();
  uint32_t ReadUInt32();
  bool ReadBoolean();         // one byte, non-zero is true
  std::string ReadPString();  // length byte, then text

  void Write(const std::string& bytes);
  void WriteByte(uint8_t v);
  void WriteShort(int16_t v);
  void WriteUShort(uint16_t v);
  void WriteLong(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteBoolean(bool v);
  void WritePString(const std::string& text);  // cut to 255 bytes

  // Writes what is pending and has the system put it on disk; false when a
  // write failed.
  bool Sync();
  // Flushes and closes; false when a write failed.
  bool Close();
  bool WriteError() const { return writeError_; }

 private:
  struct Impl;
  explicit BinaryStream(std::unique_ptr<Impl> impl);
  uint64_t ReadUnsigned(int width);
  void WriteUnsigned(int width, uint64_t v);

  std::unique_ptr<Impl> impl_;
  int64_t position_ = 0;
  bool eof_ = false;
  bool writeError_ = false;
};

}  // namespace fw
