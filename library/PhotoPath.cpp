/*
 * Turns names and stored path text into file items below a base folder, or into nil. Text is split
 * into fields, each field is checked as a single name, and Walk then goes down one Child at a
 * time. The item reached is finally compared with the base by real path, so a link counts by where
 * it leads. Nothing is kept between calls.
 */
#include "library/PhotoPath.h"

namespace {

// Empty fields are kept, so "/F01/a" gives "", "F01", "a". Even an empty s gives one field, which
// lets Components call front().
std::vector<std::string> SplitAt(const std::string& s, char sep) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      fields.push_back(s.substr(start));
      return fields;
    }
    fields.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

fw::Ref<fw::FolderItem> Walk(const fw::FolderItem& photos, const std::string& photosReal,
                             const std::vector<std::string>& parts) {
  if (parts.empty()) return nullptr;
  fw::Ref<fw::FolderItem> item;
  const fw::FolderItem* at = &photos;
  for (const std::string& name : parts) {
    item = at->Child(name);
    if (!item) return nullptr;
    // at borrows from item, which holds the folder just reached until the next Child call has
    // returned.
    at = item.get();
  }
  return PhotoPath::StaysInsideReal(*item, photosReal) ? item : nullptr;
}

}  // namespace

fw::Ref<fw::FolderItem> PhotoPath::PhotosFolder(const fw::FolderItem& volume) {
  fw::Ref<fw::FolderItem> photos = volume.Child("Photos");
  return photos && StaysInside(*photos, volume) ? photos : nullptr;
}

fw::Ref<fw::FolderItem> PhotoPath::DatabaseFile(const fw::FolderItem& volume) {
  fw::Ref<fw::FolderItem> photos = PhotosFolder(volume);
  fw::Ref<fw::FolderItem> file = photos ? photos->Child("Photo Database") : nullptr;
  return file && StaysInside(*file, volume) ? file : nullptr;
}

bool PhotoPath::IsSafeComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool PhotoPath::Components(const std::string& stored, char separator, std::vector<std::string>& out) {
  out.clear();
  if (stored.empty()) return false;
  std::vector<std::string> fields = SplitAt(stored, separator);
  // ":A:B" and "A:B" both give A, B; "::A" and "A:" are refused for an empty field.
  size_t first = fields.front().empty() ? 1 : 0;
  for (size_t i = first; i < fields.size(); ++i) {
    if (!IsSafeComponent(fields[i])) {
      out.clear();
      return false;
    }
    out.push_back(fields[i]);
  }
  return !out.empty();
}

fw::Ref<fw::FolderItem> PhotoPath::ThumbnailFile(const fw::FolderItem& photos, const std::string& stored) {
  // Field 1, before the first "/", is not part of the path.
  std::vector<std::string> fields = SplitAt(stored, '/');
  // Fields after the third are ignored.
  if (fields.size() < 3 || !IsSafeComponent(fields[1]) || !IsSafeComponent(fields[2])) return nullptr;
  return Walk(photos, photos.RealPath(), {fields[1], fields[2]});
}

fw::Ref<fw::FolderItem> PhotoPath::Resolve(const fw::FolderItem& photos, const std::string& stored, char separator) {
  return Resolve(photos, photos.RealPath(), stored, separator);
}

fw::Ref<fw::FolderItem> PhotoPath::Resolve(const fw::FolderItem& photos, const std::string& photosRealPath,
                                           const std::string& stored, char separator) {
  std::vector<std::string> parts;
  if (!Components(stored, separator, parts)) return nullptr;
  return Walk(photos, photosRealPath, parts);
}

bool PhotoPath::StaysInside(const fw::FolderItem& item, const fw::FolderItem& folder) {
  return StaysInsideReal(item, folder.RealPath());
}

bool PhotoPath::StaysInsideReal(const fw::FolderItem& item, const std::string& folderRealPath) {
  const std::string& base = folderRealPath;
  std::string path = item.RealPath();
  if (base.empty() || path.empty()) return false;
  // The root already ends in "/", so the test below would wrongly refuse "/x".
  if (base == "/") return path.size() > 1;
  // The "/" after the prefix keeps "/v/Photos2/x" out of "/v/Photos"; the folder itself does not
  // count as inside.
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/';
}
