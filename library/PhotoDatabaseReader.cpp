// The Photo Database reader: the file, its image records with their stored
// versions and paths, and its album records.
//
// Records are found by searching for their four-byte tags and by cutting the
// file at tags, as the device's own readers do; lengths only step from one
// child to the next. Every field is read through a RecordCursor, so a field
// beyond its piece reads as zero, and every length that steps or slices is
// checked against the bytes present before it is used.
#include "library/PhotoDatabaseReader.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/CpuFeatures.h"
#include "framework/core/Exceptions.h"
#include "framework/core/System.h"
#include "library/LibraryMemory.h"
#include "library/Module1.h"

namespace {

// Offsets into the records, from the record's tag, as the table in the
// header lays them out.
// What every record starts with: its tag, its header length and its total
// length (a list: its record count).
constexpr int64_t kTagBytes = 4;
constexpr int64_t kHeaderLength = 4;
constexpr int64_t kTotalLength = 8;
constexpr int64_t kListCount = 8;
constexpr int64_t kLeadBytes = 12;  // the three words together
// The offset of a record's field in a piece of the file cut at tags.
constexpr int64_t InPiece(int64_t offset) { return offset - kTagBytes; }

namespace mhsd {
constexpr int64_t kType = 12;
constexpr int32_t kImages = 1, kAlbums = 2;
}  // namespace mhsd

namespace mhii {
constexpr int64_t kChildCount = 12;
constexpr int64_t kId = 16;
constexpr int64_t kRating = 32;
constexpr int64_t kOriginalDate = 40;
constexpr int64_t kDigitizedDate = 44;
constexpr int64_t kSourceSize = 48;
}  // namespace mhii

namespace mhod {
constexpr int64_t kType = 12;
// The header's bytes that are read: tag, header length, total length, type.
constexpr int64_t kReadBytes = kType + 2;
constexpr uint16_t kTitle = 1, kStoredVersion = 2, kFullResolution = 5;
// A string body, from the end of the header.
constexpr int64_t kStringLength = 0;
constexpr int64_t kString = 12;
}  // namespace mhod

namespace mhni {
constexpr int64_t kFormatId = 16;
constexpr int64_t kOffset = 20;
constexpr int64_t kByteSize = 24;
constexpr int64_t kVerticalPadding = 28;
constexpr int64_t kHorizontalPadding = 30;
constexpr int64_t kHeight = 32;
constexpr int64_t kWidth = 34;
constexpr int64_t kAltByteSize = 40;
// The bytes that are read, for a stored version and for the full-resolution original.
constexpr int64_t kVariantBytes = kAltByteSize + 4;
constexpr int64_t kFullResBytes = kWidth + 2;
}  // namespace mhni

namespace mhba {
constexpr int64_t kItemCount = 16;
}  // namespace mhba

namespace mhia {
constexpr int64_t kImageId = 16;
// The bytes that are read.
constexpr int64_t kReadBytes = kImageId + 4;
}  // namespace mhia

bool EndsWithJpg(std::string_view name) {
  return fw::EndsWithCaseBlind(name, ".jpg");
}

// Little-endian UTF-16 as UTF-8 into out, replacing what it held; an odd
// last byte is dropped and a lone surrogate becomes U+FFFD. With slashes,
// every ":" becomes "/" on the way. Paths are nearly always ASCII: those are
// narrowed in one pass into a string sized once.
void DecodeUtf16(std::string_view bytes, bool slashes, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  out.resize(units);
  char* to = out.data();
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time while every one of them is ASCII.
  if (fw::Simd() >= fw::SimdLevel::kSse2) {
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
    const __m128i colon = _mm_set1_epi16(':'), toSlash = _mm_set1_epi16(':' - '/');
    for (; i + 8 <= units; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero)) != 0xFFFF) break;
      if (slashes) v = _mm_sub_epi16(v, _mm_and_si128(_mm_cmpeq_epi16(v, colon), toSlash));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(v, v));
    }
  }
#endif
  for (; i < units; ++i) {
    const unsigned char lo = p[2 * i], hi = p[2 * i + 1];
    if (hi != 0 || lo >= 0x80) break;
    to[i] = slashes && lo == ':' ? '/' : static_cast<char>(lo);
  }
  if (i == units) return;
  out.resize(i);
  auto unit = [&](size_t k) { return static_cast<uint32_t>(p[2 * k]) | (static_cast<uint32_t>(p[2 * k + 1]) << 8); };
  for (; i < units; ++i) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(slashes && c == ':' ? '/' : static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// An mhod at m whose total length lies inside the piece and covers its header.
bool ModFits(const RecordCursor& piece, int64_t m, int32_t& headerLength, int32_t& totalLength) {
  if (!piece.Fits(m, mhod::kReadBytes)) return false;
  headerLength = piece.Int32(m + kHeaderLength);
  totalLength = piece.Int32(m + kTotalLength);
  return totalLength >= mhod::kReadBytes && piece.Fits(m, totalLength);
}

// The string body of an mhod: its length, then the text. The text is taken
// only when all of it lies inside body.
bool BodyText(const RecordCursor& body, std::string_view& text) {
  int32_t length = body.Int32(mhod::kStringLength);
  if (length < 0 || !body.Fits(mhod::kString, length)) return false;
  text = body.Slice(mhod::kString, length);
  return true;
}

// The path in the first mhod at or after from: its UTF-16 bytes, not yet decoded.
bool FindPath(const RecordCursor& piece, int64_t from, std::string_view& text) {
  if (from < 0 || from > piece.Size()) return false;
  int64_t m = piece.Find("mhod", from);
  if (m < 0) return false;
  int32_t h, t;
  if (!ModFits(piece, m, h, t) || h < mhod::kReadBytes || h > t) return false;
  return BodyText(piece.Sub(m + h, t - h), text);
}

std::string_view LastField(std::string_view s, char sep) {
  size_t at = s.rfind(sep);
  return at == std::string_view::npos ? s : s.substr(at + 1);
}

// The id in decimal, zero-padded to at least five digits.
std::string FiveDigits(uint32_t id) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id != 0);
  std::string out(n < 5 ? 5 : n, '0');
  for (int k = 0; k < n; ++k) out[out.size() - 1 - k] = digits[k];
  return out;
}

// Writes row a of a table from values, column 0 first. Both ends of the row
// are reached through the bounds-checked accessor; the columns between lie
// side by side, so they are written without a check each.
template <class T, size_t N>
void WriteRow(fw::Array2D<T>& rows, int32_t a, const T (&values)[N]) {
  T* first = &rows(a, 0);
  if (&rows(a, N - 1) == first + (N - 1)) {
    std::copy(values, values + N, first);
  } else {
    for (size_t c = 0; c < N; ++c) rows(a, static_cast<int64_t>(c)) = values[c];
  }
}

// Writes the seven columns of an image-variant record from an mhni.
void TakeRecord(fw::Array2D<int32_t>& rows, int32_t a, const RecordCursor& version, int32_t byteSize) {
  const int32_t columns[7] = {version.Int32(mhni::kFormatId),
                              version.Int32(mhni::kOffset),
                              byteSize,
                              version.Int16(mhni::kVerticalPadding),
                              version.Int16(mhni::kHorizontalPadding),
                              version.UInt16(mhni::kHeight),
                              version.UInt16(mhni::kWidth)};
  WriteRow(rows, a, columns);
}

}  // namespace

PhotoDatabaseReader::PhotoDatabaseReader(ProgressSink& sink, const StoredFormatTable& formats, LibraryTables& tables)
    : sink_(sink), formats_(formats), tables_(tables) {}

void PhotoDatabaseReader::MakeSplitters() {
  sections_ = fw::SplitMBS();
  images_ = fw::SplitMBS();
  albums_ = fw::SplitMBS();
  ids_ = PhotoIdIndex();
}

void PhotoDatabaseReader::ReadPhotoDatabase(const fw::FolderItem& file) {
  if (ReadImageRecords(file) && !Module1::CancelList) ReadAlbumRecords();
  Release();
}

bool PhotoDatabaseReader::ReadImageRecords(const fw::FolderItem& file) {
  Release();
  // A FIFO, a device or a folder in its place would block the load or never end.
  if (file.Exists() && !file.IsFile()) {
    sink_.Message(kNotARegularFile());
    return false;
  }
  fw::Ref<fw::BinaryStream> stream = fw::BinaryStream::Open(file);
  if (!stream) throw fw::NilObjectException("Photo Database cannot be opened: " + file.NativePath());
  stream->LittleEndian = true;
  // A sparse file of many gigabytes is no library, and reading it would take
  // all memory: only its header is looked at, to say which it is.
  const int64_t length = stream->Length();
  if (length > kLargestDatabase) {
    char head[4] = {};
    const bool database = stream->ReadInto(head, 4) == 4 && fw::StartsWithCaseBlind(std::string_view(head, 4), "mhfd");
    stream->Close();
    sink_.Message(database ? kDatabaseTooLarge(length) : kDamagedDatabase());
    return false;
  }
  // The whole file in one read, once.
  file_ = stream->ReadBlock(length);
  stream->Close();
  return ReadImageRecordView(file_.View());
}

bool PhotoDatabaseReader::ReadImageRecordBytes(std::string bytes) {
  Release();
  text_ = std::move(bytes);
  return ReadImageRecordView(text_);
}

void PhotoDatabaseReader::Release() {
  sections_ = fw::SplitMBS();
  images_ = fw::SplitMBS();
  albums_ = fw::SplitMBS();
  file_ = fw::MemoryBlock();
  text_ = std::string();
}

bool PhotoDatabaseReader::ReadImageRecordView(std::string_view bytes) {
  if (!fw::StartsWithCaseBlind(bytes, "mhfd")) {
    sink_.Message(kDamagedDatabase());
    Release();
    return false;
  }
  // A file shorter than its header says was cut off on its way from the
  // device: nothing of it is taken rather than a part of it.
  {
    RecordCursor head(bytes);
    if (!head.Fits(0, kLeadBytes) || head.Int32(kTotalLength) > head.Size()) {
      sink_.Message(kDamagedDatabase());
      Release();
      return false;
    }
  }

  // A header without its image list is as damaged as no header: say so.
  if (!sections_.SplitInPlace(bytes, "mhsd")) {
    sink_.Message(kDamagedDatabase());
    Release();
    return false;
  }
  RecordCursor section(sections_.ItemView(2));
  const int64_t list = section.Int32(InPiece(mhsd::kType)) == mhsd::kImages ? section.Find("mhli", 0) : -1;
  if (list < 0 || !section.Fits(list, kLeadBytes)) {
    sink_.Message(kDamagedDatabase());
    Release();
    return false;
  }
  const int32_t counted = section.Int32(list + kListCount);

  // The image list's count is only believed as far as records are there.
  int64_t present = 0;
  bool split = images_.SplitInPlace(section.Bytes(), "mhii");
  if (split) present = std::max<int64_t>(0, images_.Count() - 1);
  tables_.totalImages = counted < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(counted, present));

  if (tables_.totalImages == 0 && counted >= 0) {
    sink_.Message(kNoImagesInLibrary());
    Module1::CancelList = true;
  }

  sink_.SetMaximum(tables_.totalImages);
  sink_.SetStage("Reading Images...");
  sink_.SetPart("Part 1 of 3");

  if (tables_.totalImages < 1) {
    Release();
    return false;
  }
  // A library the machine cannot hold is refused before its tables are made.
  if (std::string why; !LibraryMemory::Fits(tables_.totalImages, why, tables_)) {
    sink_.Message(why);
    Module1::CancelList = true;
    Release();
    return false;
  }
  tables_.DimensionImageArrays(tables_.totalImages - 1);

  const std::string total = std::to_string(tables_.totalImages);
  for (int64_t a = 0; a <= images_.Count() - 2; ++a) {
    sink_.Step(static_cast<int>(a + 1));
    if (a % 100 == 0) sink_.SetStage("Reading Images...   " + std::to_string(a + 1) + " of " + total);
    if (Module1::CancelList) break;
    ReadImageRecord(static_cast<int32_t>(a), RecordCursor(images_.ItemView(a + 2)));
    sink_.Yield();
  }
  return true;
}

void PhotoDatabaseReader::ReadImageRecord(int32_t a, const RecordCursor& piece) {
  const int32_t children = piece.Int32(InPiece(mhii::kChildCount));
  const uint32_t columns[6] = {piece.UInt32(InPiece(mhii::kId)),
                               piece.UInt32(InPiece(mhii::kRating)),
                               piece.UInt32(InPiece(mhii::kOriginalDate)),
                               piece.UInt32(InPiece(mhii::kDigitizedDate)),
                               piece.UInt32(InPiece(mhii::kSourceSize)),
                               static_cast<uint32_t>(children)};
  WriteRow(tables_.aImageInfo, a, columns);
  tables_.aImageName(a) = FiveDigits(columns[0]);

  int64_t s = 0;
  for (int32_t c = 1; c <= children; ++c) {
    // Out of children, or one whose length does not fit: the walk ends here
    // rather than starting over and reading the first children again.
    int64_t m = piece.Find("mhod", s);
    if (m < 0) break;
    int32_t h, t;
    if (!ModFits(piece, m, h, t)) break;
    s = m;
    const uint16_t type = piece.UInt16(s + mhod::kType);
    // A header length outside the record leaves nothing to read inside it.
    const bool inside = h >= mhod::kReadBytes && h <= t;
    if (inside) {
      switch (type) {
        case mhod::kTitle:
          if (!Module1::overrideiPhotoNames) {
            std::string_view text;
            if (BodyText(piece.Sub(s + h, t - h), text)) {
              if (EndsWithJpg(text)) text.remove_suffix(4);
              tables_.aImageName(a).assign(text);
            }
          }
          break;
        case mhod::kStoredVersion:
          ReadImageVariant(a, piece, s, h);
          break;
        case mhod::kFullResolution:
          ReadFullResolution(a, piece, s, h);
          break;
        default:
          break;
      }
    }
    s += t;
    sink_.Yield();
  }
}

namespace {

fw::Array2D<int32_t>& RecordsOf(LibraryTables& tables, StoredView view) {
  switch (view) {
    case StoredView::Thumbnail: return tables.aThumbInfo;
    case StoredView::Screen: return tables.aFullScrInfo;
    case StoredView::TV: break;
  }
  return tables.aVideoInfo;
}

fw::Array<std::string>& PathsOf(LibraryTables& tables, StoredView view) {
  switch (view) {
    case StoredView::Thumbnail: return tables.aThumbFile;
    case StoredView::Screen: return tables.aFullScrFile;
    case StoredView::TV: break;
  }
  return tables.aVideoFile;
}

}  // namespace

const StoredFormat* PhotoDatabaseReader::LookUpFormat(int32_t byteSize, int32_t formatId, int32_t altByteSize,
                                                      int32_t height, int32_t width) {
  // Every photo lists its versions in the same order: the one after the
  // last found (tried inline first) is nearly always the one asked for.
  for (size_t k = 0; k < knownCount_; ++k) {
    if (known_[k].Is(byteSize, formatId, altByteSize, height, width)) {
      lastKnown_ = k;
      return known_[k].format;
    }
  }
  const StoredFormat* format = formats_.ForRecord(kFiledByPhotoDatabase, byteSize, formatId, altByteSize, height, width);
  known_[knownNext_] = {byteSize, formatId, altByteSize, height, width, format};
  lastKnown_ = knownNext_;
  knownNext_ = (knownNext_ + 1) % std::size(known_);
  knownCount_ = std::max(knownCount_, knownNext_ == 0 ? std::size(known_) : knownNext_);
  return format;
}

void PhotoDatabaseReader::ReadImageVariant(int32_t a, const RecordCursor& piece, int64_t s, int32_t h) {
  int64_t n = piece.Find("mhni", s + h);
  // An mhni cut off by the end of its record is passed over like one that no row takes.
  if (n < 0 || !piece.Fits(n, mhni::kVariantBytes)) return;
  const RecordCursor version = piece.Sub(n, mhni::kVariantBytes);
  const int32_t formatId = version.Int32(mhni::kFormatId);
  const int32_t byteSize = version.Int32(mhni::kByteSize);
  const int32_t altByteSize = version.Int32(mhni::kAltByteSize);

  const StoredFormat* format =
      FormatOf(byteSize, formatId, altByteSize, version.UInt16(mhni::kHeight), version.UInt16(mhni::kWidth));
  // A record no row takes is passed over, its path with it.
  if (!format) return;

  fw::Array2D<int32_t>& rows = RecordsOf(tables_, format->view);
  bool take = true;
  switch (format->taking) {
    case Taking::Always: break;
    case Taking::WhileEmpty:
      // Passed over with its path once the view holds a record.
      if (rows(a, 0) != 0) return;
      break;
    case Taking::OverLowerRank:
      // What the view holds is judged by its own size and format number.
      take = formats_.RankOf(rows(a, 2), rows(a, 0)) < format->rank;
      break;
  }
  if (!take) return;
  TakeRecord(rows, a, version, format->sizeFromAlternative ? altByteSize : byteSize);
  ReadVariantPath(a, piece, n, format);
}

void PhotoDatabaseReader::ReadVariantPath(int32_t a, const RecordCursor& piece, int64_t at,
                                          const StoredFormat* taken) {
  const int32_t headerLength = piece.Int32(at + kHeaderLength);
  std::string_view text;
  const bool found = headerLength > 0 && FindPath(piece, at + headerLength, text);

  // A record keeps exactly its own path, in its view: one found without a
  // path leaves none, rather than the path of the record it replaced.
  std::string& path = PathsOf(tables_, taken->view)(a);
  if (!found) {
    path.clear();
    return;
  }
  DecodeUtf16(text, taken->convertedPath, path);
  if (taken->copiesPhotoFile) CopyPhotoFiles(path);
}

void PhotoDatabaseReader::ReadFullResolution(int32_t a, const RecordCursor& piece, int64_t s, int32_t h) {
  int64_t n = piece.Find("mhni", s + h);
  if (n < 0 || !piece.Fits(n, mhni::kFullResBytes)) return;
  const RecordCursor version = piece.Sub(n, mhni::kFullResBytes);
  TakeRecord(tables_.aFullResInfo, a, version, version.Int32(mhni::kByteSize));

  const int32_t headerLength = version.Int32(kHeaderLength);
  std::string_view text;
  if (headerLength <= 0 || !FindPath(piece, n + headerLength, text)) return;
  std::string& path = tables_.aFullResFile(a);
  DecodeUtf16(text, false, path);
  tables_.aImageName(a) = RemoveExtension(LastField(path, ':'));
}

void PhotoDatabaseReader::ReadAlbumRecords() {
  if (Module1::CancelList) return;

  RecordCursor section(sections_.ItemView(3));
  if (section.Int32(InPiece(mhsd::kType)) != mhsd::kAlbums) return;
  int64_t list = section.Find("mhla", 0);
  if (list < 0 || !section.Fits(list, kLeadBytes)) return;
  const int32_t counted = section.Int32(list + kListCount);

  // As for images, the count is believed only as far as album records are there.
  int64_t present = 0;
  bool split = albums_.SplitInPlace(section.Bytes(), "mhba");
  if (split) present = std::max<int64_t>(0, albums_.Count() - 1);
  tables_.totalAlbums = counted < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(counted, present));

  sink_.SetValue(0);
  sink_.SetMaximum(tables_.totalAlbums);
  sink_.SetStage("Reading Albums...");
  sink_.SetPart("Part 2 of 3");
  if (tables_.totalAlbums < 1) return;

  // Positions are sized for the largest album that the records can fill,
  // never beyond one position per photo.
  int64_t largest = 0;
  for (int64_t k = 2; k <= albums_.Count(); ++k) {
    RecordCursor piece(albums_.ItemView(k));
    int64_t items = 0, limit = std::max<int32_t>(0, piece.Int32(InPiece(mhba::kItemCount)));
    for (int64_t at = piece.Find("mhia", 0); at >= 0 && items < limit; at = piece.Find("mhia", at + kTagBytes))
      ++items;
    largest = std::max(largest, items);
  }
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(largest, tables_.totalImages));
  tables_.DimensionAlbumArrays(tables_.totalAlbums - 1, capacity - 1);
  ids_.Build(tables_);

  const std::string total = std::to_string(tables_.totalAlbums);
  for (int64_t a = 0; a <= albums_.Count() - 2; ++a) {
    sink_.Step(static_cast<int>(a + 1));
    sink_.SetStage("Reading Albums...   " + std::to_string(a + 1) + " of " + total);
    if (Module1::CancelList) break;
    ReadAlbum(static_cast<int32_t>(a), RecordCursor(albums_.ItemView(a + 2)), capacity);
    sink_.Yield();
  }
}

void PhotoDatabaseReader::ReadAlbum(int32_t a, const RecordCursor& piece, int32_t capacity) {
  const int32_t items = piece.Int32(InPiece(mhba::kItemCount));
  tables_.aAlbumInfo(a) = items;
  tables_.aAlbumNames(a) = "Generic";

  // The name comes from the first mhod only, and only when it is a title.
  int64_t s = piece.Find("mhod", 0);
  if (s < 0) {
    s = 0;
  } else if (piece.Fits(s, mhod::kReadBytes) && piece.UInt16(s + mhod::kType) == mhod::kTitle) {
    const int32_t h = piece.Int32(s + kHeaderLength);
    std::string_view text;
    if (h >= mhod::kReadBytes && piece.Fits(s, h) && BodyText(piece.Sub(s + h, piece.Size() - s - h), text))
      tables_.aAlbumNames(a) = std::string(text);
  }

  // Items that name no photo of the library are left out, and the album
  // counts what it holds; a walk that runs out of items ends there. An album
  // holds at most one position per photo of the library: items past that
  // (the same photos again, or more items than the library has photos) are
  // dropped, and cost this album nothing else.
  int32_t held = 0;
  for (int32_t k = 1; k <= items; ++k) {
    int64_t m = piece.Find("mhia", s);
    if (m < 0 || !piece.Fits(m, mhia::kReadBytes)) break;
    const int32_t length = piece.Int32(m + kTotalLength);
    if (length < mhia::kReadBytes || !piece.Fits(m, length)) break;
    const int32_t photo = ids_.Find(piece.Int32(m + mhia::kImageId));
    if (photo >= 0) {
      if (held >= capacity) break;
      tables_.aAlbumImages(a, held++) = photo;
    }
    s = m + length;
    sink_.Yield();
  }
  tables_.aAlbumInfo(a) = held;
}

std::string PhotoDatabaseReader::RemoveExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  // No "." (or nothing at all): one field, returned as it is.
  if (dot == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, dot));
}

void PhotoDatabaseReader::CopyPhotoFiles(const std::string& /*path*/) {}

std::string PhotoDatabaseReader::kNoImagesInLibrary(const std::string& language) {
  return fw::System::GetLocalizedString(
      "BuildListThread.kNoImagesInLibrary",
      "This iPod Photo Library contains no photos. If you have added photos using the iPod Photo connector use your "
      "current camera software to import the photos or drag and drop the photos from the DCIM folder on your iPod.",
      language);
}

std::string PhotoDatabaseReader::kNotARegularFile() {
  return "This iPod's Photo Database is not a file Kestrova Photo can read (it is a folder, a device or a pipe), "
         "so no photos were read.";
}

std::string PhotoDatabaseReader::kDamagedDatabase() {
  return "This iPod's Photo Database is empty or damaged, so no photos could be read from it.";
}

std::string PhotoDatabaseReader::kDatabaseTooLarge(int64_t bytes) {
  return "This iPod's Photo Database is " + std::to_string(bytes / (1024 * 1024)) +
         " MB, larger than any iPod photo library can be, so it was not read.";
}
