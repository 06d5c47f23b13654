#include "framework/core/BinaryPropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace fw {

namespace {

constexpr size_t kHeaderBytes = 8;    // "bplist00"
constexpr size_t kTrailerBytes = 32;  // sizes, object count, top object, offset table

// Object kinds by the high nibble of their marker byte.
enum Kind : int {
  kSimple = 0x0,
  kInt = 0x1,
  kReal = 0x2,
  kDate = 0x3,
  kData = 0x4,
  kAscii = 0x5,
  kUnicode = 0x6,
  kUid = 0x8,
  kArray = 0xA,
  kSet = 0xC,
  kDict = 0xD,
};

uint64_t BigEndian(const unsigned char* p, unsigned n) {
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The parts of a list the check needs: where its objects are and how the
// references between them are written.
struct Layout {
  const unsigned char* data = nullptr;
  uint64_t size = 0;
  unsigned offsetSize = 0;
  unsigned refSize = 0;
  uint64_t objects = 0;
  uint64_t top = 0;
  uint64_t table = 0;  // the offset table, where object data ends
};

bool ReadLayout(std::string_view bytes, Layout& l) {
  if (bytes.size() < kHeaderBytes + kTrailerBytes || bytes.substr(0, kHeaderBytes) != "bplist00") return false;
  l.data = reinterpret_cast<const unsigned char*>(bytes.data());
  l.size = bytes.size();
  const unsigned char* t = l.data + l.size - kTrailerBytes;
  l.offsetSize = t[6];
  l.refSize = t[7];
  l.objects = BigEndian(t + 8, 8);
  l.top = BigEndian(t + 16, 8);
  l.table = BigEndian(t + 24, 8);
  const uint64_t end = l.size - kTrailerBytes;
  if (l.offsetSize < 1 || l.offsetSize > 8 || l.refSize < 1 || l.refSize > 8) return false;
  if (l.objects == 0 || l.top >= l.objects || l.table < kHeaderBytes || l.table >= end) return false;
  return l.objects <= (end - l.table) / l.offsetSize;
}

// One object as far as the check cares: its kind, how many references it
// holds and where they start, and what its contents cost when written out.
struct Object {
  int kind = kSimple;
  uint64_t refs = 0;
  uint64_t refsAt = 0;
  uint64_t textCost = 0;
};

bool ReadObject(const Layout& l, uint64_t index, Object& o) {
  const uint64_t at = BigEndian(l.data + l.table + index * l.offsetSize, l.offsetSize);
  if (at < kHeaderBytes || at >= l.table) return false;
  const unsigned char marker = l.data[at];
  o = Object();
  o.kind = marker >> 4;
  uint64_t count = marker & 0xF;
  uint64_t pos = at + 1;
  const bool counted = o.kind == kData || o.kind == kAscii || o.kind == kUnicode || o.kind == kArray ||
                       o.kind == kSet || o.kind == kDict;
  if (counted && count == 0xF) {
    // The count follows as an integer object of its own.
    if (pos >= l.table || (l.data[pos] >> 4) != kInt) return false;
    const unsigned width = 1u << (l.data[pos] & 0xF);
    if (width > 8 || width > l.table - pos - 1) return false;
    count = BigEndian(l.data + pos + 1, width);
    pos += 1 + width;
  }
  const uint64_t room = l.table - pos;
  switch (o.kind) {
    case kSimple:
    case kInt:
    case kReal:
    case kDate:
    case kUid:
      return true;
    case kData:
      // Base64 in short lines, each indented by up to eight tabs.
      if (count > room) return false;
      o.textCost = count * 3;
      return true;
    case kAscii:
      if (count > room) return false;
      o.textCost = count * 5;  // "&amp;" for "&"
      return true;
    case kUnicode:
      if (count > room / 2) return false;
      o.textCost = count * 6;
      return true;
    case kArray:
    case kSet:
    case kDict: {
      const uint64_t perEntry = o.kind == kDict ? 2 : 1;  // a key and a value
      if (count > room / l.refSize / perEntry) return false;
      o.refs = count * perEntry;
      o.refsAt = pos;
      return true;
    }
    default:
      return false;
  }
}

bool IsContainer(int kind) { return kind == kArray || kind == kSet || kind == kDict; }

// What one object comes to once written out, its contents included: the
// objects written (one per reference followed), their depths below it
// summed (each is indented by its depth), and the cost of their texts.
struct Totals {
  uint64_t nodes = 0;
  uint64_t depths = 0;
  uint64_t text = 0;
  int depth = 0;  // containers nested inside, this one included
};

// An upper bound on the XML written for totals at the top: a line or two
// per object with its tags and up to two indentations.
constexpr uint64_t kBytesPerObject = 96;
constexpr uint64_t kBytesPerLevel = 4;

uint64_t XmlBound(const Totals& t) {
  return kBytesPerObject * t.nodes + kBytesPerLevel * (t.depths + t.nodes) + t.text;
}

// Walks the references from the top object without recursion (and without
// libplist): true when the list is well-formed as far as its structure goes,
// refers to no object inside itself, nests no deeper than maxDepth and
// comes to no more than maxXmlBytes of XML.
bool CheckStructure(const Layout& l, int maxDepth, uint64_t maxXmlBytes) {
  // Every object written out is at least one line; this bounds the work
  // (and the memory of the totals kept) before the sizes add up.
  const uint64_t maxVisits = maxXmlBytes / 16 + 1;
  uint64_t visits = 0;

  struct Frame {
    uint64_t index;
    Object object;
    uint64_t next = 0;
    Totals below;
  };
  std::vector<Frame> stack;
  stack.reserve(static_cast<size_t>(std::clamp(maxDepth, 1, 1024)));
  std::unordered_map<uint64_t, Totals> done;  // containers already walked
  Totals result;

  auto add = [&](Totals& into, const Totals& child) {
    into.nodes += child.nodes;
    into.depths += child.depths + child.nodes;
    into.text += child.text;
    into.depth = std::max(into.depth, child.depth);
    return XmlBound(into) <= maxXmlBytes;
  };
  // Visits one object; a container not seen before is pushed (into is not
  // touched after that, so a stack that grows leaves it unused).
  auto visit = [&](uint64_t index, Totals* into) {
    if (index >= l.objects || ++visits > maxVisits) return false;
    Object o;
    if (!ReadObject(l, index, o)) return false;
    if (!IsContainer(o.kind)) {
      Totals t;
      t.nodes = 1;
      t.text = o.textCost;
      return into ? add(*into, t) : add(result, t);
    }
    auto it = done.find(index);
    if (it != done.end()) return into ? add(*into, it->second) : add(result, it->second);
    for (const Frame& f : stack)
      if (f.index == index) return false;  // it contains itself
    if (static_cast<int64_t>(stack.size()) >= maxDepth) return false;
    stack.push_back(Frame{index, o, 0, Totals()});
    return true;
  };

  if (!visit(l.top, nullptr)) return false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.object.refs) {
      const uint64_t ref = BigEndian(l.data + f.object.refsAt + f.next * l.refSize, l.refSize);
      ++f.next;
      if (!visit(ref, &f.below)) return false;
      continue;
    }
    Totals own = f.below;
    own.nodes += 1;
    own.depth += 1;
    const uint64_t index = f.index;
    stack.pop_back();
    done[index] = own;
    if (!add(stack.empty() ? result : stack.back().below, own)) return false;
  }
  return result.depth <= maxDepth && XmlBound(result) <= maxXmlBytes;
}

}  // namespace

bool BinaryPropertyList::IsBinary(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

std::optional<std::string> BinaryPropertyList::ToXml(std::string_view bytes, int maxDepth, int64_t maxXmlBytes) {
  Layout layout;
  // Held far below where the bound's arithmetic could overflow.
  const uint64_t xmlLimit =
      std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(maxXmlBytes, 0)), uint64_t{1} << 40);
  if (xmlLimit == 0 || bytes.size() > UINT32_MAX || !ReadLayout(bytes, layout) ||
      !CheckStructure(layout, maxDepth, xmlLimit))
    return std::nullopt;

  plist_t root = nullptr;
  plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  if (!xml) return std::nullopt;
  std::optional<std::string> out;
  if (length > 0 && static_cast<int64_t>(length) <= maxXmlBytes) out.emplace(xml, length);
  plist_to_xml_free(xml);
  return out;
}

}  // namespace fw
