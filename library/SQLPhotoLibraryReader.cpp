// The reader of a copied iOS photo library: the photo query, the album query
// and the album order.
//
// Each query's rows are read once, forward, into a short list of the values
// the tables take, so that the photo count is known before the tables are
// sized; the tables are then filled from that list. Columns are found by
// name once per query: the libraries of later systems have many more.
#include "library/SQLPhotoLibraryReader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/core/CaseBlind.h"
#include "framework/core/SQLiteDatabase.h"
#include "library/LibraryMemory.h"
#include "library/Module1.h"
#include "library/xmlModule.h"

namespace {

using Column = fw::SQLiteDatabase::ValueType;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Capitals(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 8-4-4-4-12 hex digits.
bool IsGroupedIdentifier(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

bool IsHexDigits(std::string_view s, size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), IsHex);
}

// The Mid and Right of the identifier grouping: a part outside the text is empty.
std::string_view Mid(std::string_view s, size_t from1, size_t count) {
  if (from1 < 1 || from1 > s.size()) return {};
  return s.substr(from1 - 1, count);
}

std::string_view Right(std::string_view s, size_t count) { return s.substr(s.size() - std::min(count, s.size())); }

// An identifier as the tables and the album order meet: capitals, grouped.
std::string NormalIdentifier(std::string_view text) {
  if (IsGroupedIdentifier(text)) return Capitals(text);
  if (IsHexDigits(text, 32)) return SQLPhotoLibraryReader::SeperateUUIDFields(Capitals(text));
  return Capitals(text);
}

// The photo number in decimal, zero-filled to at least five digits.
std::string FiveDigits(int32_t k) {
  std::string digits = std::to_string(k);
  return digits.size() < 5 ? std::string(5 - digits.size(), '0') + digits : digits;
}

int32_t ClampedInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t ClampedInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// A text's leading integer, as a variant's conversion to a number reads it.
int32_t LeadingInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{1} << 40);
  return ClampedInt32(negative ? -v : v);
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string ScreenPath(std::string_view directory, std::string_view file) {
  std::string path;
  path.reserve(directory.size() + file.size() + 2);
  path += '/';
  path += directory;
  path += '/';
  path += file;
  std::replace(path.begin(), path.end(), ':', '/');
  return path;
}

// How a query's reading ended.
enum class Reading { Done, Failed, TooLarge };

// The row numbers of the columns a query reads; -1 for one the library lacks
// (it then reads as NULL).
struct Columns {
  explicit Columns(const fw::SQLiteDatabase::RecordSet& rs, std::initializer_list<const char*> names) {
    for (const char* n : names) at.push_back(rs.ColumnIndex(n));
  }
  std::vector<int> at;
};

// The number the library's own entity table gives its assets; -1 when it
// names none (or has no such table).
int64_t AssetEntityOf(fw::SQLiteDatabase& db) {
  auto rs = db.Select("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'Asset' COLLATE NOCASE");
  if (!rs || !rs->Next() || rs->Type(0) != Column::Integer) return -1;
  return rs->Int64(0);
}

}  // namespace

struct SQLPhotoLibraryReader::PhotoRow {
  double created = 0, modified = 0;
  std::string file, directory, identifier;
  int64_t thumbnailIndex = -1;  // -1: none
  int32_t height = 0, width = 0, additionalAttributes = 0;
};

struct SQLPhotoLibraryReader::AlbumRow {
  std::string title, identifier;
};

SQLPhotoLibraryReader::SQLPhotoLibraryReader(ProgressSink& sink) : SQLPhotoLibraryReader(sink, Limits{}) {}
SQLPhotoLibraryReader::SQLPhotoLibraryReader(ProgressSink& sink, Limits limits, LibraryTables& tables)
    : sink_(sink), limits_(limits), tables_(tables) {}

std::string SQLPhotoLibraryReader::PhotoQuery(int64_t assetEntity) {
  return "select * from ZGENERICASSET WHERE ZGENERICASSET.ZKIND is 0 and ZGENERICASSET.Z_ENT is " +
         std::to_string(assetEntity) + " and ZGENERICASSET.ZSAVEDASSETTYPE is 256";
}

std::string SQLPhotoLibraryReader::AlbumQuery() {
  return "select * from ZGENERICALBUM WHERE (ZGENERICALBUM.ZKIND is 1550 or ZGENERICALBUM.ZKIND is 15) and "
         "ZGENERICALBUM.ZCACHEDPHOTOSCOUNT > 0";
}

std::string SQLPhotoLibraryReader::SeperateUUIDFields(std::string_view s) {
  std::string out;
  out.reserve(36);
  out += s.substr(0, std::min<size_t>(8, s.size()));
  out += '-';
  out += Mid(s, 9, 4);
  out += '-';
  out += Mid(s, 13, 4);
  out += '-';
  out += Mid(s, 17, 4);
  out += '-';
  out += Right(s, 12);
  return out;
}

std::string SQLPhotoLibraryReader::AssetIdentifier(std::string_view value, bool isText) {
  if (IsGroupedIdentifier(value)) return Capitals(value);
  if (isText) return NormalIdentifier(value);
  return SeperateUUIDFields(Hex(value));
}

uint32_t SQLPhotoLibraryReader::ProgramDate(double secondsSince2001) {
  const double d = secondsSince2001 + static_cast<double>(kSecondsTo2001);
  if (!(d >= 0)) return 0;  // NaN too
  if (d >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(d);
}

std::vector<std::string> SQLPhotoLibraryReader::varArrayToStringArray(const std::vector<PlistValue>& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const PlistValue& v : values) {
    std::string text;
    if (const auto* s = std::get_if<std::string>(&v)) text = *s;
    else if (const auto* i = std::get_if<int32_t>(&v)) text = std::to_string(*i);
    else if (const auto* l = std::get_if<int64_t>(&v)) text = std::to_string(*l);
    else if (const auto* d = std::get_if<double>(&v)) text = std::to_string(*d);
    else if (const auto* b = std::get_if<bool>(&v)) text = *b ? "True" : "False";
    out.push_back(std::move(text));
    sink_.Yield();
  }
  return out;
}

std::vector<int32_t> SQLPhotoLibraryReader::varArrayToIntArray(const std::vector<PlistValue>& values) {
  std::vector<int32_t> out;
  out.reserve(values.size());
  for (const PlistValue& v : values) {
    int32_t n = 0;
    if (const auto* i = std::get_if<int32_t>(&v)) n = *i;
    else if (const auto* l = std::get_if<int64_t>(&v)) n = ClampedInt32(*l);
    else if (const auto* d = std::get_if<double>(&v)) n = ClampedInt32(std::trunc(*d));
    else if (const auto* s = std::get_if<std::string>(&v)) n = LeadingInteger(*s);
    else if (const auto* b = std::get_if<bool>(&v)) n = *b ? 1 : 0;
    out.push_back(n);
    sink_.Yield();
  }
  return out;
}

void SQLPhotoLibraryReader::Fail(const std::string& message) {
  sink_.Message(message);
  Module1::CancelList = true;
}

void SQLPhotoLibraryReader::Read(const fw::FolderItem* library, const fw::FolderItem* albumOrder) {
  if (!library || !library->Exists()) {
    Fail(kNoLibrary());
    return;
  }
  fw::SQLiteDatabase db;
  db.SetInstructionLimit(limits_.instructions);
  if (!db.OpenReadOnly(library->NativePath())) {
    Fail(kCannotOpen());
    return;
  }

  // --- The photos ---
  std::vector<PhotoRow> photos;
  auto readPhotos = [&](int64_t entity) {
    photos.clear();
    auto rs = db.Select(PhotoQuery(entity));
    if (!rs) return Reading::Failed;
    const Columns c(*rs, {"ZDATECREATED", "ZMODIFICATIONDATE", "ZFILENAME", "ZDIRECTORY", "ZTHUMBNAILINDEX",
                          "ZHEIGHT", "ZWIDTH", "ZUUID", "ZADDITIONALATTRIBUTES"});
    while (rs->Next()) {
      if (static_cast<int64_t>(photos.size()) >= limits_.photos) return Reading::TooLarge;
      PhotoRow& p = photos.emplace_back();
      p.created = rs->Real(c.at[0]);
      p.modified = rs->Real(c.at[1]);
      p.file = rs->Text(c.at[2]);
      p.directory = rs->Text(c.at[3]);
      if (rs->Type(c.at[4]) != Column::Null) p.thumbnailIndex = rs->Int64(c.at[4]);
      p.height = ClampedInt32(rs->Int64(c.at[5]));
      p.width = ClampedInt32(rs->Int64(c.at[6]));
      const Column uuid = rs->Type(c.at[7]);
      if (uuid == Column::Blob) p.identifier = AssetIdentifier(rs->Blob(c.at[7]), false);
      else if (uuid != Column::Null) p.identifier = AssetIdentifier(rs->Text(c.at[7]), true);
      p.additionalAttributes = ClampedInt32(rs->Int64(c.at[8]));
      sink_.Yield();
    }
    return rs->Failed() ? Reading::Failed : Reading::Done;
  };
  Reading photoReading = readPhotos(kFixedAssetEntity);
  if (photoReading == Reading::Done && photos.empty()) {
    // Later systems number their entities otherwise; the library names its own.
    const int64_t entity = AssetEntityOf(db);
    if (entity >= 0 && entity != kFixedAssetEntity) photoReading = readPhotos(entity);
  }
  if (photoReading != Reading::Done) {
    Fail(photoReading == Reading::TooLarge ? kLibraryTooLarge() : kErrorReading());
    return;
  }

  const int32_t total = static_cast<int32_t>(photos.size());
  tables_.totalImages = total;
  if (total == 0) Fail(kNoValidPhotos());
  sink_.SetMaximum(total);
  sink_.SetStage("Reading Images...");
  sink_.SetPart("Part 1 of 3");
  if (total == 0) return;
  // A library the machine cannot hold is refused before its tables are made.
  if (std::string why; !LibraryMemory::Fits(total, why, tables_)) {
    Fail(why);
    return;
  }

  tables_.DimensionImageArrays(total - 1);
  // Held here: the map outlives any reset of the tables while the reader yields.
  const fw::Ref<LibraryTables::Dictionary> ids = tables_.dImageUUID;
  ids->reserve(photos.size());
  const std::string totalText = std::to_string(total);
  const bool numbered = Module1::overrideiPhotoNames;
  for (int32_t k = 0; k < total; ++k) {
    PhotoRow& p = photos[static_cast<size_t>(k)];
    sink_.Step(k + 1);
    if (k % 100 == 0) sink_.SetStage("Reading Images...   " + std::to_string(k + 1) + " of " + totalText);

    tables_.aImageInfo(k, 0) = static_cast<uint32_t>(k);
    tables_.aImageInfo(k, 1) = 0;
    tables_.aImageInfo(k, 2) = ProgramDate(p.created);
    tables_.aImageInfo(k, 3) = ProgramDate(p.modified);
    tables_.aImageInfo(k, 4) = 0;
    tables_.aImageInfo(k, 5) = 2;

    if (numbered) {
      tables_.aImageName(k) = FiveDigits(k);
    } else {
      std::string name = p.file;
      if (fw::EndsWithCaseBlind(name, ".jpg")) name.resize(name.size() - 4);
      tables_.aImageName(k) = std::move(name);
    }

    // The slot's offset is worked in 64 bits: its low 32 in column 1 (as
    // unsigned bits), its high ones beside it, since the slots of a library
    // near the photo limit run to 27 GiB. A slot that cannot be there (no
    // index, a negative one, one past 32 bits) is no thumbnail.
    const bool slot = p.thumbnailIndex >= 0 && p.thumbnailIndex <= std::numeric_limits<int32_t>::max();
    const int64_t offset = slot ? p.thumbnailIndex * kSlotStep : 0;
    const int32_t thumb[7] = {0, static_cast<int32_t>(static_cast<uint32_t>(offset)), slot ? kSlotBytes : 0, 0, 0,
                              slot ? 120 : 0, slot ? 120 : 0};
    for (int c = 0; c < 7; ++c) tables_.aThumbInfo(k, c) = thumb[c];
    tables_.aThumbOffsetHigh(k) = static_cast<int32_t>(offset >> 32);
    tables_.aThumbFile(k) = kThumbnailFile;

    const int32_t screen[7] = {255, 0, 0, 0, 0, p.height, p.width};
    for (int c = 0; c < 7; ++c) tables_.aFullScrInfo(k, c) = screen[c];
    tables_.aFullScrFile(k) = ScreenPath(p.directory, p.file);

    // A later row with the same identifier takes it over.
    if (!p.identifier.empty()) (*ids)[std::move(p.identifier)] = k;
    tables_.aImageAddAttributesID(k) = p.additionalAttributes;
    sink_.Yield();
  }
  photos.clear();
  photos.shrink_to_fit();

  // --- The albums ---
  std::vector<AlbumRow> albums;
  {
    auto rs = db.Select(AlbumQuery());
    if (!rs) {
      Fail(kErrorReading());
      return;
    }
    const Columns c(*rs, {"ZTITLE", "ZUUID"});
    while (rs->Next()) {
      // This row and album 0 besides the rows before.
      if (static_cast<int64_t>(albums.size() + 2) * total > limits_.albumCells) {
        Fail(kLibraryTooLarge());
        return;
      }
      AlbumRow& a = albums.emplace_back();
      a.title = rs->Text(c.at[0]);
      const Column uuid = rs->Type(c.at[1]);
      if (uuid == Column::Blob) a.identifier = AssetIdentifier(rs->Blob(c.at[1]), false);
      else if (uuid != Column::Null) a.identifier = AssetIdentifier(rs->Text(c.at[1]), true);
      sink_.Yield();
    }
    if (rs->Failed()) {
      Fail(kErrorReading());
      return;
    }
  }
  db.Close();

  const int32_t totalAlbums = static_cast<int32_t>(albums.size()) + 1;
  tables_.totalAlbums = totalAlbums;
  sink_.SetValue(0);
  sink_.SetMaximum(totalAlbums);
  sink_.SetStage("Reading Albums...");
  sink_.SetPart("Part 2 of 3");

  // Album 0 is there even without an album row: the hand-off shows it.
  tables_.DimensionAlbumArrays(totalAlbums - 1, total - 1);
  tables_.aAlbumNames(0) = "Photos";
  for (int32_t p = 0; p < total; ++p) {
    tables_.aAlbumImages(0, p) = p;
    sink_.Yield();
  }
  tables_.aAlbumInfo(0) = total;

  const std::string albumsText = std::to_string(totalAlbums);
  for (int32_t v = 1; v < totalAlbums; ++v) {
    AlbumRow& a = albums[static_cast<size_t>(v - 1)];
    sink_.Step(v + 1);
    sink_.SetStage("Reading Albums...   " + std::to_string(v + 1) + " of " + albumsText);
    tables_.aAlbumNames(v) = std::move(a.title);
    tables_.aAlbumUUID(v) = std::move(a.identifier);
    sink_.Yield();
  }

  if (albumOrder && albumOrder->Exists()) ReadAlbumOrder(*albumOrder);
}

void SQLPhotoLibraryReader::ReadAlbumOrder(const fw::FolderItem& albumOrder) {
  std::string why;
  fw::Ref<xmlDictionary> list = xmlModule::plistToDictionary(albumOrder, &why);
  // A list that cannot be read costs the albums their photos, not the load.
  if (!why.empty()) sink_.Message(kErrorReadingAlbumList(why));
  if (!list) return;

  // The list's albums by identifier as the tables hold them.
  std::unordered_map<std::string, size_t> listed;
  const std::vector<std::string> albumKeys = list->Keys();
  const std::vector<PlistValue> albumValues = list->Values();
  for (size_t i = 0; i < albumKeys.size() && i < albumValues.size(); ++i)
    listed.emplace(NormalIdentifier(albumKeys[i]), i);

  for (int32_t a = 1; a < tables_.totalAlbums; ++a) {
    // Bounds are read again after every yield.
    if (a > tables_.aAlbumUUID.UBound() || a > tables_.aAlbumInfo.UBound()) break;
    auto entry = listed.find(tables_.aAlbumUUID(a));
    const auto* value = entry == listed.end() ? nullptr : std::get_if<fw::Ref<xmlDictionary>>(&albumValues[entry->second]);
    if (!value || !*value) {
      // No entry, or one that is no list of assets: the album stays empty.
      sink_.Yield();
      continue;
    }
    const xmlDictionary& album = **value;
    std::vector<std::string> assets;
    std::vector<int32_t> positions;
    if (album.Count() == 0 && album.isArray) {
      // An array lists its assets in order.
      assets = varArrayToStringArray(album.arrayItem);
      positions.resize(assets.size());
      std::iota(positions.begin(), positions.end(), 0);
    } else {
      assets = album.Keys();
      positions = varArrayToIntArray(album.Values());
    }
    const size_t n = std::min(assets.size(), positions.size());
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Assets of equal position keep the list's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return positions[x] < positions[y]; });

    int32_t p = 0;
    for (size_t i : order) {
      if (!tables_.dImageUUID) break;
      auto photo = tables_.dImageUUID->find(NormalIdentifier(assets[i]));
      if (photo != tables_.dImageUUID->end() && a <= tables_.aAlbumImages.UBound(1) &&
          p <= tables_.aAlbumImages.UBound(2)) {
        tables_.aAlbumImages(a, p) = photo->second;
        ++p;
      }
      sink_.Yield();
    }
    if (a <= tables_.aAlbumInfo.UBound()) tables_.aAlbumInfo(a) = p;
    sink_.Yield();
  }
}

std::string SQLPhotoLibraryReader::kNoLibrary() {
  return "The photo library of this iOS Device (Photos.sqlite) was not copied from it, so no photos can be shown.";
}

std::string SQLPhotoLibraryReader::kCannotOpen() { return "The database couldn't be opened."; }

std::string SQLPhotoLibraryReader::kErrorReading() { return "Error reading SQL Database"; }

std::string SQLPhotoLibraryReader::kNoValidPhotos() {
  return "This iOS Device does not contain any valid photos in Albums.";
}

std::string SQLPhotoLibraryReader::kErrorReadingAlbumList(const std::string& why) {
  return "Error reading XML Album List: " + why + " The albums are shown without their photos.";
}

std::string SQLPhotoLibraryReader::kLibraryTooLarge() {
  return "This iOS Device's photo library is larger than Kestrova Photo can read, so no photos were read.";
}
