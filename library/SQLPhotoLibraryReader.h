#pragma once
// The reader of an iOS device's photo library, copied from the device into
// the temporary folder: Photos.sqlite (with its -wal changes when the copy
// has them) and the album order assetsAlbumOrder, a property list. It fills
// the photo and album tables it is given (the program's own, Module1's,
// unless told otherwise) with one photo per asset of the
// photo query and one album per row of the album query (album 0 is every
// photo), then puts each album's photos in the order the list gives. It
// tells its stages, its bar and its messages through a ProgressSink, yields
// there once per row, photo and listed asset, and never touches a window.
//
// Libraries of every system are read: an asset identifier (ZUUID) stored as
// 16 bytes or as 8-4-4-4-12 text, dates stored as integers or reals, any
// further columns, and an asset entity numbered otherwise than the fixed
// query says (the library's Z_PRIMARYKEY names it). Identifiers compare
// without regard to letter case; they are kept in capitals.
//
// A library that cannot be read ends the load: the reason is told, and
// CancelList is set so that the loader empties the tables rather than show
// the previous device's photos.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/FolderItem.h"
#include "library/LibraryTables.h"
#include "library/Module1.h"
#include "library/ProgressSink.h"
#include "library/xmlDictionary.h"

class SQLPhotoLibraryReader {
 public:
  // The bounds a library is read within: far beyond any device's library,
  // far below what would exhaust memory or time.
  struct Limits {
    int64_t photos = 1'000'000;
    // Albums times photos: the album table holds a row of every photo per album.
    int64_t albumCells = int64_t{1} << 28;
    // For each query; a real library's needs about a hundred per row.
    int64_t instructions = 1'000'000'000;
  };

  // The device file every photo's thumbnail slot lies in, and the slot's size and step.
  static constexpr const char* kThumbnailFile = "/PhotoData/Thumbnails/120x120.ithmb";
  static constexpr int32_t kSlotBytes = 28800;
  static constexpr int64_t kSlotStep = 28828;
  // From 1904-01-01 (the program's dates) to 2001-01-01 (the library's).
  static constexpr int64_t kSecondsTo2001 = 3061152000;
  // The asset entity number of the photo query, as the early systems number it.
  static constexpr int64_t kFixedAssetEntity = 12;

  explicit SQLPhotoLibraryReader(ProgressSink& sink);
  SQLPhotoLibraryReader(ProgressSink& sink, Limits limits, LibraryTables& tables = Module1::tables);

  // Reads library (nil, or missing, is told and cancels) into the tables,
  // and the album order from albumOrder when it is given and exists (a
  // list that cannot be read is told; the albums then stay empty).
  void Read(const fw::FolderItem* library, const fw::FolderItem* albumOrder);

  // s as 8-4-4-4-12 ("-" after characters 8, 12, 16 and 20 and before the
  // last 12); the length is not tested, so "" gives "----".
  static std::string SeperateUUIDFields(std::string_view s);
  // Each value as text (a number in decimal), yielding once per value.
  std::vector<std::string> varArrayToStringArray(const std::vector<PlistValue>& values);
  // Each value as a signed 32-bit number (a real without its fraction, a
  // text by its leading digits, anything else 0), yielding once per value.
  std::vector<int32_t> varArrayToIntArray(const std::vector<PlistValue>& values);

  // The identifier of a ZUUID value: 16 (or any number of) bytes as hex
  // digits grouped 8-4-4-4-12; a text already so grouped (or of 32 hex
  // digits) as it is; in capitals.
  static std::string AssetIdentifier(std::string_view value, bool isText);
  // seconds since 2001 as an unsigned count of whole seconds since 1904,
  // the fraction dropped, held within 0 .. 2^32 - 1.
  static uint32_t ProgramDate(double secondsSince2001);

  // The queries exactly as the device's libraries are read; the photo query
  // for another asset entity number.
  static std::string PhotoQuery(int64_t assetEntity = kFixedAssetEntity);
  static std::string AlbumQuery();

  // The texts the reader tells.
  static std::string kNoLibrary();
  static std::string kCannotOpen();
  static std::string kErrorReading();
  static std::string kNoValidPhotos();
  static std::string kErrorReadingAlbumList(const std::string& why);
  static std::string kLibraryTooLarge();

 private:
  struct PhotoRow;
  struct AlbumRow;
  void ReadAlbumOrder(const fw::FolderItem& albumOrder);
  void Fail(const std::string& message);

  ProgressSink& sink_;
  Limits limits_;
  LibraryTables& tables_;
};
