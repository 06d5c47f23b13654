#include "framework/core/XmlElementTree.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <unordered_map>
#include <vector>

#include "framework/core/Thread.h"

namespace fw {

namespace {

// Offsets into the text buffer are 32-bit; text never outgrows the document
// by more than half (UTF-16 input), so this keeps them in range.
constexpr size_t kMaxDocumentBytes = size_t{1} << 30;

// Small on purpose: a document of empty elements holds one per four bytes.
struct Element {
  int32_t name = 0;
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  int32_t childCount = 0;
  uint32_t textStart = 0;
  uint32_t textSize = 0;
};

// Appends s as UTF-8; ASCII, what nearly all names and plist text are, is
// narrowed in place.
void AppendUtf8(QStringView s, std::string& out) {
  const char16_t* p = s.utf16();
  const qsizetype n = s.size();
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(n));
  char* to = out.data() + start;
  qsizetype i = 0;
  for (; i < n && p[i] < 0x80; ++i) to[i] = static_cast<char>(p[i]);
  if (i == n) return;
  out.resize(start + static_cast<size_t>(i));
  const QByteArray rest = s.mid(i).toUtf8();
  out.append(rest.constData(), static_cast<size_t>(rest.size()));
}

}  // namespace

struct XmlElementTree::Impl {
  std::vector<Element> elements;
  std::vector<std::string> names;
  std::unordered_map<std::string, int32_t> nameIndex;
  std::string text;
  std::string errorText;
  int64_t errorLine = 0;
  std::string key;  // the name being looked up, its memory used again

  bool Has(int element) const { return element >= 0 && static_cast<size_t>(element) < elements.size(); }

  int32_t NameId(QStringView name) {
    key.clear();
    AppendUtf8(name, key);
    auto it = nameIndex.find(key);
    if (it != nameIndex.end()) return it->second;
    const int32_t id = static_cast<int32_t>(names.size());
    names.push_back(key);
    nameIndex.emplace(key, id);
    return id;
  }
};

XmlElementTree::XmlElementTree() : impl_(std::make_unique<Impl>()) {}
XmlElementTree::~XmlElementTree() = default;

bool XmlElementTree::Parse(std::string_view bytes, int maxDepth) {
  *impl_ = Impl();
  Impl& d = *impl_;
  if (bytes.size() > kMaxDocumentBytes) {
    d.errorText = "The document is larger than 1 GB";
    return false;
  }

  // The bytes are only read while the reader lives: no copy of them.
  const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QXmlStreamReader reader(data);
  // Names are taken as written; a prefix nobody declared is no error here.
  reader.setNamespaceProcessing(false);

  struct Open {
    int32_t element;
    int32_t lastChild;
    std::string text;
  };
  // The elements open, innermost last; entries past depth keep their memory
  // for the next element at that depth.
  std::vector<Open> open;
  size_t depth = 0;
  int64_t skipped = 0;  // depth inside an element that is left out
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        Thread::YieldPoint();
        if (skipped > 0 || static_cast<int64_t>(depth) >= maxDepth) {
          ++skipped;
          break;
        }
        const int32_t id = static_cast<int32_t>(d.elements.size());
        Element e;
        e.name = d.NameId(reader.qualifiedName());
        d.elements.push_back(e);
        if (depth > 0) {
          Open& parent = open[depth - 1];
          if (parent.lastChild < 0)
            d.elements[static_cast<size_t>(parent.element)].firstChild = id;
          else
            d.elements[static_cast<size_t>(parent.lastChild)].nextSibling = id;
          parent.lastChild = id;
          ++d.elements[static_cast<size_t>(parent.element)].childCount;
        }
        if (depth == open.size()) open.emplace_back();
        Open& o = open[depth++];
        o.element = id;
        o.lastChild = -1;
        o.text.clear();
        break;
      }
      case QXmlStreamReader::EndElement: {
        if (skipped > 0) {
          --skipped;
          break;
        }
        if (depth == 0) break;
        Open& o = open[--depth];
        Element& e = d.elements[static_cast<size_t>(o.element)];
        e.textStart = static_cast<uint32_t>(d.text.size());
        e.textSize = static_cast<uint32_t>(o.text.size());
        d.text += o.text;
        break;
      }
      case QXmlStreamReader::Characters:
        if (skipped == 0 && depth > 0) AppendUtf8(reader.text(), open[depth - 1].text);
        break;
      case QXmlStreamReader::DTD:
        // Declared entities could expand without end; a property list has none.
        if (!reader.entityDeclarations().isEmpty())
          reader.raiseError(QStringLiteral("The document declares entities, which are not read."));
        break;
      default:
        break;
    }
  }

  if (reader.hasError()) {
    const int64_t line = reader.lineNumber();
    const QByteArray words = reader.errorString().toUtf8();
    *impl_ = Impl();
    d.errorLine = line;
    d.errorText =
        std::string(words.constData(), static_cast<size_t>(words.size())) + " (line " + std::to_string(line) + ")";
    return false;
  }
  return true;
}

const std::string& XmlElementTree::ErrorText() const { return impl_->errorText; }
int64_t XmlElementTree::ErrorLine() const { return impl_->errorLine; }

int XmlElementTree::Root() const { return impl_->elements.empty() ? -1 : 0; }
int XmlElementTree::Count() const { return static_cast<int>(impl_->elements.size()); }

const std::string& XmlElementTree::Name(int element) const {
  static const std::string kNone;
  if (!impl_->Has(element)) return kNone;
  return impl_->names[static_cast<size_t>(impl_->elements[static_cast<size_t>(element)].name)];
}

std::string_view XmlElementTree::Text(int element) const {
  if (!impl_->Has(element)) return std::string_view();
  const Element& e = impl_->elements[static_cast<size_t>(element)];
  return std::string_view(impl_->text).substr(e.textStart, e.textSize);
}

int XmlElementTree::FirstChild(int element) const {
  return impl_->Has(element) ? impl_->elements[static_cast<size_t>(element)].firstChild : -1;
}

int XmlElementTree::NextSibling(int element) const {
  return impl_->Has(element) ? impl_->elements[static_cast<size_t>(element)].nextSibling : -1;
}

int XmlElementTree::ChildCount(int element) const {
  return impl_->Has(element) ? impl_->elements[static_cast<size_t>(element)].childCount : 0;
}

}  // namespace fw
