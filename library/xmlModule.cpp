#include "library/xmlModule.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string_view>

#include "framework/core/BinaryPropertyList.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/Thread.h"
#include "framework/core/XmlElementTree.h"
#include "library/plistBase64dataEntry.h"

namespace xmlModule {

namespace {

// The reasons name the file; the caller says what it was reading.
std::string Quoted(const fw::FolderItem& file) { return "\"" + file.Name() + "\""; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The leading decimal integer of text (blanks and a sign allowed before it),
// held at the ends of the 64-bit range; 0 when there are no digits.
int64_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Gathered as a negative number: its range reaches one further.
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (v < (lowest + digit) / 10) {
      v = lowest;
      break;
    }
    v = v * 10 - digit;
  }
  if (negative) return v;
  return v == lowest ? std::numeric_limits<int64_t>::max() : -v;
}

// The leading decimal number of text, read the same in every locale; 0 when
// there is none.
double LeadingReal(std::string_view text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string copy(text);
  if (!cLocale) return 0;
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

PlistValue Integer(int64_t v) {
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
    return static_cast<int32_t>(v);
  return v;
}

void Walk(const fw::XmlElementTree& tree, int node, xmlDictionary& target, int level);

// The value an element stands for; false when it stands for none (a name
// of no value kind, or a container nested too deep), so nothing is stored.
bool Convert(const fw::XmlElementTree& tree, int element, int level, PlistValue& out) {
  const std::string& name = tree.Name(element);
  const std::string_view text = tree.Text(element);
  if (name == "integer") {
    out = Integer(LeadingInteger(text));
  } else if (name == "real") {
    out = LeadingReal(text);
  } else if (name == "string") {
    out = std::string(text);
  } else if (name == "true" || name == "false") {
    out = name == "true";
  } else if (name == "date") {
    fw::Date date;
    if (isoDateStringToDate(std::string(text), date))
      out = date;
    else
      out = std::monostate();
  } else if (name == "data") {
    auto entry = std::make_shared<plistBase64dataEntry>();
    entry->putDataBase64(std::string(text));
    out = entry;
  } else if (name == "dict" || name == "array") {
    if (level >= kMaxDepth) return false;
    auto child = std::make_shared<xmlDictionary>();
    child->isArray = name == "array";
    Walk(tree, tree.FirstChild(element), *child, level + 1);
    out = child;
  } else {
    return false;
  }
  return true;
}

// Stores the siblings from node on in target, the contents of a container
// at nesting level level (the top container is level 1).
void Walk(const fw::XmlElementTree& tree, int node, xmlDictionary& target, int level) {
  for (; node >= 0; node = tree.NextSibling(node)) {
    fw::Thread::YieldPoint();
    PlistValue value;
    if (tree.Name(node) == "key") {
      // The element after a key is its value, whatever its name.
      const int valueElement = tree.NextSibling(node);
      if (valueElement < 0) return;
      if (Convert(tree, valueElement, level, value)) target.SetValue(std::string(tree.Text(node)), std::move(value));
      node = valueElement;
      continue;
    }
    if (Convert(tree, node, level, value)) {
      target.arrayItem.push_back(std::move(value));
      target.isArray = true;
    }
  }
}

// The text's characters at [from, from + count) as a number, or -1 when
// any of them is no digit.
int Digits(const std::string& text, size_t from, size_t count) {
  int v = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

fw::Ref<xmlDictionary> plistToDictionary(const fw::FolderItem& file, std::string* message) {
  auto result = std::make_shared<xmlDictionary>();
  auto fail = [&](const std::string& why) {
    if (message) *message = why;
    return std::make_shared<xmlDictionary>();
  };
  if (message) message->clear();
  if (!file.Exists()) return result;
  if (!file.IsFile()) return fail(Quoted(file) + " is not a file.");

  // Opened without blocking, and only as a regular file: whatever took the
  // file's place since the test above is refused here.
  fw::Ref<fw::BinaryStream> stream = fw::BinaryStream::Open(file);
  if (!stream) return fail(Quoted(file) + " could not be opened.");
  const int64_t length = stream->Length();
  if (length > kMaxFileBytes) return fail(Quoted(file) + " is too large (" + std::to_string(length) + " bytes).");
  std::string contents = stream->Read(length);
  stream->Close();

  const bool binary = fw::BinaryPropertyList::IsBinary(contents);
  if (binary) {
    // Read in process: no outside tool is involved.
    std::optional<std::string> xml = fw::BinaryPropertyList::ToXml(contents, kMaxDepth, kMaxFileBytes);
    if (!xml)
      return fail(Quoted(file) + " is a binary property list that could not be converted: it is damaged, or nests "
                  "deeper than " + std::to_string(kMaxDepth) + " levels.");
    contents = std::move(*xml);
  }

  fw::XmlElementTree tree;
  // The root, the top container and the contents of kMaxDepth containers;
  // a container one deeper is kept without its contents and left out.
  if (!tree.Parse(contents, kMaxDepth + 2))
    return fail(Quoted(file) + (binary ? " (a binary property list)" : "") +
                " is no well-formed XML property list: " + tree.ErrorText() + ".");
  contents = std::string();
  const int top = tree.FirstChild(tree.Root());
  if (top < 0) return result;
  Walk(tree, tree.FirstChild(top), *result, 1);
  return result;
}

bool isoDateStringToDate(const std::string& text, fw::Date& date) {
  std::string s = text;
  const bool universal = !s.empty() && s.back() == 'Z';
  if (universal) s.pop_back();
  // A fraction of a second is allowed and dropped.
  if (s.size() > 19 && s[19] == '.' && Digits(s, 20, s.size() - 20) >= 0) s.resize(19);
  if (s.size() != 10 && s.size() != 16 && s.size() != 19) return false;
  if (s[4] != '-' || s[7] != '-') return false;
  const int year = Digits(s, 0, 4), month = Digits(s, 5, 2), day = Digits(s, 8, 2);
  int hour = 0, minute = 0, second = 0;
  if (s.size() >= 16) {
    if (s[10] != 'T' || s[13] != ':') return false;
    hour = Digits(s, 11, 2);
    minute = Digits(s, 14, 2);
  }
  if (s.size() == 19) {
    if (s[16] != ':') return false;
    second = Digits(s, 17, 2);
  }
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  if (!universal) {
    date = fw::Date(year, month, day, hour, minute, second);
    return true;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  date = fw::Date::FromUnixTime(static_cast<int64_t>(timegm(&tm)));
  return true;
}

}  // namespace xmlModule
