#pragma once
// The reader of an iPod's Photo Database: the file, its image records with
// their stored versions and paths, and its album records, into the photo and
// album tables of Module1. It tells its stages, its bar and its messages
// through a ProgressSink and yields there once per record, child and album
// item; it never touches a window.
//
// The stages, in the order a load calls them: MakeSplitters, ReadImageRecords
// (image records with their stored versions and paths), ReadAlbumRecords.
// Bad bytes never make a stage read outside the file: counts and lengths are
// checked against what is there, and a record that does not fit ends its walk.
//
// The file's layout
// -----------------
// Records are little-endian and tagged. Each starts with three 32-bit words:
// its four-byte tag, its header length, and its total length (header and
// children), or for a list (mhli, mhla, mhlf) the count of its records; its
// children follow the header. The device writes the header lengths below;
// readers take the length each record gives. Seconds count from 1904-01-01.
//
//   mhfd  the file
//     mhsd type 1 > mhli > mhii ...            the image list
//       mhii > mhod type 1 (title), mhod type 2 or 5 > mhni > mhod type 3 (path)
//     mhsd type 2 > mhla > mhba ...            the album list
//       mhba > mhod type 1 (name), mhia ...
//     mhsd type 3 > mhlf > mhif ...            the thumbnail files
//
// Offsets are from the record's tag; "*" marks the fields this reader reads.
//
//   record  offset  size  meaning
//   any         0*     4  the tag
//               4*     4  header length
//               8*     4  total length; a list's record count
//   mhfd                  the file, header 0x84
//               8*     4  total length: the length of the file
//              16      4  version (2)
//              20      4  number of mhsd sections
//              28      4  the next free image id
//   mhsd                  a section, header 0x60
//              12*     4  type: 1 images, 2 albums, 3 files
//   mhli, mhla, mhlf      the image, album and file lists, header 0x5C
//               8*     4  how many mhii, mhba or mhif follow
//   mhii                  a photo, header 0x98
//              12*     4  number of mhod children
//              16*     4  image id (what mhia names; the photo's default name)
//              20      8  the song id the device keeps beside it
//              32*     4  rating
//              40*     4  original date
//              44*     4  digitized date
//              48*     4  size of the photo it was made from
//   mhod                  a child record, header 0x18
//              12*     2  type: 1 title or album name, 2 a stored version,
//                         3 the path of an mhni, 5 the full-resolution original
//              15      1  the padding after a string body
//                         types 1 and 3 end in a string body, from the
//                         header's end (header length):
//              +0*     4  string length in bytes
//              +4      4  encoding: 1 UTF-8 (titles, names), 2 UTF-16LE (paths)
//              +8      4  unused
//             +12*     n  the string, paths with ":" between folders
//                         types 2 and 5 hold one mhni
//   mhni                  where a stored version lies, header 0x4C
//              12      4  number of children (1: its path)
//              16*     4  format number (the NNNN of its FNNNN_1.ithmb file)
//              20*     4  byte offset in the .ithmb file
//              24*     4  byte size
//              28*     2  vertical padding (signed)
//              30*     2  horizontal padding (signed)
//              32*     2  height
//              34*     2  width
//              40*     4  the alternative byte size (TV records are known by it)
//   mhba                  an album, header 0x94
//              12      4  number of mhod children
//              16*     4  number of mhia items
//              20      4  album id
//              30      1  kind: 1 the whole library, 2 an album
//   mhia                  a photo of an album, header 0x28
//              16*     4  the image id of the photo
//   mhif                  a thumbnail file, header 0x7C
//              16      4  format number
//              20      4  byte size of each of its slots
//
// The reader cuts the file at tags, so a piece of it starts after its tag:
// an offset into a piece is the record's offset less four.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/FolderItem.h"
#include "framework/core/MemoryBlock.h"
#include "framework/core/SplitMBS.h"
#include "imaging/StoredFormatTable.h"
#include "library/LibraryTables.h"
#include "library/Module1.h"
#include "library/PhotoIdIndex.h"
#include "library/ProgressSink.h"
#include "library/RecordCursor.h"

class PhotoDatabaseReader {
 public:
  // The largest Photo Database read: far beyond what an iPod's library of
  // photos reaches (about 1.5 KB a photo), far below what would exhaust memory.
  static constexpr int64_t kLargestDatabase = int64_t{256} * 1024 * 1024;

  // It fills tables, the program's own unless it is given others.
  explicit PhotoDatabaseReader(ProgressSink& sink, const StoredFormatTable& formats = StoredFormatTable::Standard(),
                               LibraryTables& tables = Module1::tables);
  virtual ~PhotoDatabaseReader() = default;

  // New splitters for the sections, the image records and the album records.
  void MakeSplitters();
  // Reads the file and its image records into the photo table. False when
  // the reading ends before the image records (not a database, no image
  // list, no photos), so that no album is read; a file that is not one the
  // reader can take (not a regular file, empty, cut short, not a database,
  // too large) is said so in a message first. A file that cannot be opened
  // raises NilObjectException; more image records than the image list
  // counts raise OutOfBoundsException.
  bool ReadImageRecords(const fw::FolderItem& file);
  // The same for the file's bytes, already read. The file is read whole, in
  // one read, and its bytes are kept for the album records until the next
  // file or the end of ReadPhotoDatabase.
  bool ReadImageRecordBytes(std::string bytes);
  // The album list of the file read by ReadImageRecords; nothing when
  // CancelList is set. More album records than the list counts, or an album
  // holding more photos than the library, raise OutOfBoundsException.
  void ReadAlbumRecords();
  // ReadImageRecords and then, unless cancelled, ReadAlbumRecords; the file's
  // bytes are let go at the end (the tables hold all that is kept of them).
  void ReadPhotoDatabase(const fw::FolderItem& file);

  // name without its last "." and what follows it.
  static std::string RemoveExtension(std::string_view name);
  // Screen versions of 614400 bytes pass through here; there is nothing to copy.
  virtual void CopyPhotoFiles(const std::string& path);

  // The text shown when the image list counts no photos.
  static std::string kNoImagesInLibrary(const std::string& language = "");
  // The texts shown for a file that cannot be read as a library.
  static std::string kNotARegularFile();
  static std::string kDamagedDatabase();
  static std::string kDatabaseTooLarge(int64_t bytes);

 private:
  bool ReadImageRecordView(std::string_view bytes);
  // Drops the file's bytes and the splits over them.
  void Release();
  void ReadImageRecord(int32_t a, const RecordCursor& piece);
  void ReadImageVariant(int32_t a, const RecordCursor& piece, int64_t s, int32_t h);
  void ReadVariantPath(int32_t a, const RecordCursor& piece, int64_t at, const StoredFormat* taken);
  void ReadFullResolution(int32_t a, const RecordCursor& piece, int64_t s, int32_t h);
  void ReadAlbum(int32_t a, const RecordCursor& piece, int32_t capacity);

  // The table's row for a record's fields, remembered for the few formats a
  // library stores: every photo has one record of each.
  const StoredFormat* FormatOf(int32_t byteSize, int32_t formatId, int32_t altByteSize, int32_t height,
                               int32_t width) {
    const size_t next = lastKnown_ + 1 < knownCount_ ? lastKnown_ + 1 : 0;
    if (next < knownCount_ && known_[next].Is(byteSize, formatId, altByteSize, height, width)) {
      lastKnown_ = next;
      return known_[next].format;
    }
    return LookUpFormat(byteSize, formatId, altByteSize, height, width);
  }
  const StoredFormat* LookUpFormat(int32_t byteSize, int32_t formatId, int32_t altByteSize, int32_t height,
                                   int32_t width);
  struct KnownFormat {
    int32_t byteSize, formatId, altByteSize, height, width;
    const StoredFormat* format;
    bool Is(int32_t s, int32_t id, int32_t alt, int32_t h, int32_t w) const {
      return byteSize == s && formatId == id && altByteSize == alt && height == h && width == w;
    }
  };

  ProgressSink& sink_;
  const StoredFormatTable& formats_;
  LibraryTables& tables_;
  KnownFormat known_[8] = {};
  size_t knownCount_ = 0, knownNext_ = 0, lastKnown_ = 0;
  fw::MemoryBlock file_;   // the file's bytes as read, or
  std::string text_;       // as given
  fw::SplitMBS sections_;  // the file split on "mhsd"
  fw::SplitMBS images_;    // the image section split on "mhii"
  fw::SplitMBS albums_;    // the album section split on "mhba"
  PhotoIdIndex ids_;
};
