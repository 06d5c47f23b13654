#pragma once
// The font table of one RTF document: entries (number, name, family word,
// character set) read from the "fonttbl" group, and the lookup that turns a
// font number into a font the desktop can show.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class RtfScanner;

class RtfFont {
 public:
  RtfFont();
  virtual ~RtfFont() = default;

  // Reads the rest of the table group (its "{" and "\fonttbl" already read)
  // through the closing brace; false when the input ends first.
  virtual bool parse(RtfScanner& input);
  // Entries, the placeholder at index 0 not counted.
  virtual int32_t count() const;
  // The font to use for a font number: the table's name when it can be
  // shown, else the family's substitute, else "System".
  virtual std::string getfont(int32_t fontNumber) const;
  // The entry's character set: -1 when it names none, 0 for no such entry.
  virtual int32_t getcharset(int32_t fontNumber) const;
  virtual void Version() const {}

  // Writer side.
  virtual int32_t getid(const std::string& fontName) const;
  virtual void addfont(const std::string& fontName);
  virtual std::string getstring() const;

  // Parallel, indexed by entry; index 0 is a placeholder never looked up.
  std::vector<std::string> name;
  std::vector<int32_t> id;
  std::vector<std::string> family;
  std::vector<int32_t> charset;

  // Whether the desktop can show a font of that name; the desktop's font
  // list by default, replaceable for tests.
  static bool (*FontInstalled)(const std::string& name);

 private:
  int Find(int32_t fontNumber) const;
  std::string Choose(int32_t fontNumber) const;
  // Asking the desktop is slow and the table does not change once read.
  mutable std::unordered_map<int32_t, std::string> chosen_;
};
