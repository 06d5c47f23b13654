// The property-list reader: every value kind and its bounds, the walk's
// structure rules, binary lists (converted in process, hostile ones refused
// before they cost anything) and files that are missing, damaged, too large
// or not files at all. Trees are compared through one printed form, so a
// case shows its whole expected result in one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "library/plistBase64dataEntry.h"
#include "library/xmlDictionary.h"
#include "library/xmlModule.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

// Writes property lists to a temporary file, reads them with xmlModule::plistToDictionary and
// compares the resulting tree, printed as one line, with the expected text. DescribeTree prints a
// container and Describe a single value; each calls the other for nested lists, hence this
// declaration ahead of both. Documents come from Xml as text, from BinaryOf through libplist, or
// from BinaryListBuilder for binary shapes that have to be put together by hand. PlistReaderTest
// holds the folder and a fixed time zone, and its Read appends the reader's message to the printed
// tree. The last two tests use plistBase64dataEntry alone, without a file.
std::string Describe(const PlistValue& v);

// A container can hold keyed entries and loose items at once, so both parts may be printed: a dict
// with entry a and a loose 5 gives "{a: true}[i32 5]". The braces are left out only for an array
// without entries, which keeps an empty array "[]" apart from an empty dict "{}".
std::string DescribeTree(const xmlDictionary& d) {
  std::string out;
  if (d.Count() > 0 || !d.isArray) {
    out += "{";
    const std::vector<std::string> keys = d.Keys();
    const std::vector<PlistValue> values = d.Values();
    // Keys and values come from two separate calls and are paired by index, so the printed line is
    // right only while Keys() and Values() share one order.
    for (size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + keys[i] + ": " + Describe(values[i]);
    out += "}";
  }
  if (d.isArray) {
    out += "[";
    for (size_t i = 0; i < d.arrayItem.size(); ++i) out += (i ? ", " : "") + Describe(d.arrayItem[i]);
    out += "]";
  }
  return out;
}

std::string Describe(const PlistValue& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "none"; }
    // The width is printed with the number, so a value stored in 64 bits where 32 would do fails
    // the comparison even though the digits agree.
    std::string operator()(int32_t i) const { return "i32 " + std::to_string(i); }
    std::string operator()(int64_t i) const { return "i64 " + std::to_string(i); }
    std::string operator()(double d) const {
      char buf[64];
      // to_chars gives the shortest text that reads back as the same double, so 0.1 prints as
      // "0.1" and 7 as "7". It writes no terminating NUL, which is why the string is built up to
      // r.ptr.
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      return "real " + std::string(buf, r.ptr);
    }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const fw::Date& d) const {
      char buf[64];
      std::snprintf(buf, sizeof buf, "date %04d-%02d-%02d %02d:%02d:%02d", d.Year(), d.Month(), d.Day(), d.Hour(),
                    d.Minute(), d.Second());
      return buf;
    }
    std::string operator()(const fw::Ref<plistBase64dataEntry>& e) const {
      std::string out = "data ";
      char buf[4];
      // The bytes are taken as unsigned char: a negative char would be widened with its sign, and
      // 0xff would no longer print as two digits.
      for (unsigned char c : e->data) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
      }
      return out;
    }
    std::string operator()(const fw::Ref<xmlDictionary>& d) const { return DescribeTree(*d); }
  };
  return std::visit(Visitor{}, v);
}

std::string Xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

// A binary list byte by byte, for the shapes no writer makes: objects are
// their raw bytes, references two bytes, offsets four.
class BinaryListBuilder {
 public:
  // Adds an object; its index.
  uint16_t Add(const std::string& bytes) {
    objects_.push_back(bytes);
    return static_cast<uint16_t>(objects_.size() - 1);
  }
  static std::string Integer(uint8_t v) { return std::string("\x10", 1) + static_cast<char>(v); }
  // The marker byte keeps the count in its low four bits, where 15 means that a longer count
  // follows, so this form serves for at most 14 references. They are plain numbers and may name
  // objects that are added later or not at all.
  static std::string Array(const std::vector<uint16_t>& refs) {
    std::string out(1, static_cast<char>(0xA0 | refs.size()));
    for (uint16_t r : refs) out += Big(r, 2);
    return out;
  }
  // Lays out an 8-byte heading, the objects, a table of their offsets and a 32-byte trailer. The
  // top index and the version are written as given, without a check, so that a test can ask for
  // ones that do not fit.
  std::string Build(uint64_t top = 0, const std::string& version = "00") const {
    std::string out = "bplist" + version;
    std::vector<uint32_t> offsets;
    for (const std::string& o : objects_) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      out += o;
    }
    const uint64_t table = out.size();
    for (uint32_t off : offsets) out += Big(off, 4);
    // The 4 and the 2 tell a reader how wide offsets and references are; they must agree with the
    // widths passed to Big for the table above and in Array. Six zero bytes, these two and three
    // 8-byte numbers make up the 32 bytes.
    out += std::string(6, '\0') + '\x04' + '\x02';
    out += Big(objects_.size(), 8) + Big(top, 8) + Big(table, 8);
    return out;
  }

 private:
  static std::string Big(uint64_t v, int n) {
    std::string out;
    // The most significant byte goes first: Big(300, 2) gives 01 2C.
    for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }
  std::vector<std::string> objects_;
};

// The same list written by libplist, as a device writes it.
std::string BinaryOf(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  if (!root) return std::string();
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  plist_free(root);
  std::string out = bin ? std::string(bin, length) : std::string();
  // The buffer belongs to libplist and goes back through its own call, after the bytes have been
  // copied into out.
  plist_to_bin_free(bin);
  return out;
}

// The reasons name the file and what failed; the heading is the caller's.
constexpr char kBinaryFailed[] =
    "\"assetsAlbumOrder\" is a binary property list that could not be converted: it is damaged, or nests deeper "
    "than 64 levels.";
// Only the start of the message: the parser's own words and the line number come after it.
constexpr char kNotXml[] = "\"assetsAlbumOrder\" is no well-formed XML property list: ";

class PlistReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fixtures::MakeTempFolder("kp-plist");
    // Three hours east of universal time all year, so that a "Z" shows.
    const char* tz = ::getenv("TZ");
    // The text is copied before setenv runs, which may make the pointer from getenv invalid. If TZ
    // was not set, oldTz stays empty and TearDown removes the variable instead of setting it to
    // nothing.
    if (tz) oldTz = tz;
    ::setenv("TZ", "XST-3", 1);
    ::tzset();
  }
  void TearDown() override {
    if (oldTz)
      ::setenv("TZ", oldTz->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    fixtures::RemoveTree(folder);
  }

  fw::FolderItem File(const std::string& name = "assetsAlbumOrder") const {
    return fw::FolderItem(folder + "/" + name);
  }

  // Each call writes to the same file, so a test can read many documents in turn, and the next one
  // replaces the last.
  fw::Ref<xmlDictionary> ReadBytes(const std::string& bytes, std::string* message = nullptr) {
    fixtures::WriteFile(File().NativePath(), bytes);
    return xmlModule::plistToDictionary(File(), message);
  }
  // The printed tree of a document, with any message after " | ".
  std::string Read(const std::string& bytes) {
    std::string message;
    fw::Ref<xmlDictionary> d = ReadBytes(bytes, &message);
    // An ASSERT cannot be used in a function that returns a value. The check therefore goes on,
    // and a null tree is printed as "nil" so that the caller's comparison fails without a crash.
    EXPECT_NE(d, nullptr);
    return d ? DescribeTree(*d) + (message.empty() ? "" : " | " + message) : "nil";
  }

  std::string folder;
  std::optional<std::string> oldTz;
};

TEST_F(PlistReaderTest, ValueKindsKeyedAndAsItems) {
  struct Case {
    const char* element;
    const char* value;  // printed; "" when nothing is stored
  };
  // A printed "none" means that the key is there with no value, as for dates that cannot be read,
  // while "" means that not even the key is stored. Among the dates, 22:10 with a "Z" becomes
  // 01:10 of the next day in the test's zone, and 2009-02-29 fails because 2009 is no leap year.
  const Case cases[] = {
      {"<integer>2147483647</integer>", "i32 2147483647"},
      {"<integer>-2147483648</integer>", "i32 -2147483648"},
      {"<integer>2147483648</integer>", "i64 2147483648"},
      {"<integer>-2147483649</integer>", "i64 -2147483649"},
      // Beyond a double's 53 bits: an item must not pass through one.
      {"<integer>9007199254740993</integer>", "i64 9007199254740993"},
      {"<integer>-9223372036854775808</integer>", "i64 -9223372036854775808"},
      {"<integer>99999999999999999999</integer>", "i64 9223372036854775807"},
      {"<integer> +42 </integer>", "i32 42"},
      {"<integer>12abc</integer>", "i32 12"},
      {"<integer/>", "i32 0"},
      {"<real>2.5</real>", "real 2.5"},
      {"<real>-1e-3</real>", "real -0.001"},
      {"<real>7</real>", "real 7"},
      {"<real>none</real>", "real 0"},
      {"<string></string>", "\"\""},
      {"<string/>", "\"\""},
      {"<string>  spaced  </string>", "\"  spaced  \""},
      {"<string>a &amp; b &lt;c&gt;</string>", "\"a & b <c>\""},
      {"<string>x<![CDATA[<y>]]>z&#233;</string>", "\"x<y>z\xC3\xA9\""},
      {"<string>one<!-- note -->two</string>", "\"onetwo\""},
      {"<true/>", "true"},
      {"<false/>", "false"},
      {"<date>2009-06-15T13:45:30Z</date>", "date 2009-06-15 16:45:30"},
      {"<date>2009-06-15T13:45:30</date>", "date 2009-06-15 13:45:30"},
      {"<date>2009-06-15T22:10:00.250Z</date>", "date 2009-06-16 01:10:00"},
      {"<date>2009-06-15</date>", "date 2009-06-15 00:00:00"},
      {"<date>2009-06-15T13:45</date>", "date 2009-06-15 13:45:00"},
      {"<date>2009-06</date>", "none"},
      {"<date>2009-02-29</date>", "none"},
      {"<date>2009-06-15T25:00:00Z</date>", "none"},
      {"<date>yesterday!!</date>", "none"},
      {"<date/>", "none"},
      {"<data>AAEC\n\t\t/w==\n\t</data>", "data 000102ff"},
      {"<data>  </data>", "data "},
      {"<array/>", "[]"},
      {"<dict/>", "{}"},
      {"<array><integer>1</integer><array/><dict/></array>", "[i32 1, [], {}]"},
      {"<dict><key>a</key><array><string>x</string></array></dict>", "{a: [\"x\"]}"},
      {"<unknown>1</unknown>", ""},
  };
  for (const Case& c : cases) {
    const std::string value = c.value;
    // The element stands between other content in both places, once as the value of a key and once
    // as an array item. A walk that took too much or too little for it would lose or shift the
    // "after" entry here, or the closing true below.
    EXPECT_EQ(Read(Xml(std::string("<dict><key>k</key>") + c.element + "<key>after</key><true/></dict>")),
              value.empty() ? "{after: true}" : "{k: " + value + ", after: true}")
        << c.element;
    EXPECT_EQ(Read(Xml(std::string("<dict><key>list</key><array><false/>") + c.element + "<true/></array></dict>")),
              value.empty() ? "{list: [false, true]}" : "{list: [false, " + value + ", true]}")
        << c.element;
  }
}

TEST_F(PlistReaderTest, WalkOfDocuments) {
  struct Case {
    const char* body;
    const char* tree;
  };
  // In the case that ends in "[i32 3]", foo is taken as the value of a and the key c as the value
  // of b. Neither is stored, and the integer is left without a key, so it becomes a loose item and
  // no braces are printed.
  const Case cases[] = {
      // The later value of a key wins; keys match in any ASCII case, and keep
      // the place and spelling of their first occurrence.
      {"<dict><key>Album</key><integer>1</integer><key>b</key><true/><key>ALBUM</key><integer>2</integer></dict>",
       "{Album: i32 2, b: true}"},
      {"<array><integer>1</integer><string>a</string></array>", "[i32 1, \"a\"]"},
      {"<array/>", "{}"},
      {"<dict/>", "{}"},
      // A dict can hold items beside its entries.
      {"<dict><key>a</key><true/><integer>5</integer></dict>", "{a: true}[i32 5]"},
      // A key's value is the element after it, comments aside.
      {"<dict><key>a</key><!-- c --><integer>1</integer></dict>", "{a: i32 1}"},
      // A key's value of no value kind stores nothing, a second key included;
      // the walk goes on after it.
      {"<dict><key>a</key><foo/><key>b</key><key>c</key><integer>3</integer></dict>", "[i32 3]"},
      // A key at the end ends the walk; what came before stays.
      {"<dict><key>a</key><integer>1</integer><key>b</key></dict>", "{a: i32 1}"},
      {"<dict><key></key><string>empty key</string></dict>", "{: \"empty key\"}"},
      // The top container's kind is not looked at, nor the root's name.
      {"<string>text</string>", "{}"},
      {"", "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(Xml(c.body)), c.tree) << c.body;
  // Neither an XML declaration nor a document type is needed.
  EXPECT_EQ(Read("<list><array><true/></array></list>"), "[true]");
}

TEST_F(PlistReaderTest, LookupOfKeys) {
  fw::Ref<xmlDictionary> d = ReadBytes(Xml("<dict><key>AbC-12</key><integer>7</integer><key>x</key><dict/></dict>"));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->HasKey("abc-12"));
  EXPECT_TRUE(d->HasKey("ABC-12"));
  EXPECT_EQ(Describe(d->Value("aBc-12")), "i32 7");
  EXPECT_FALSE(d->HasKey("abc-13"));
  EXPECT_EQ(Describe(d->Value("abc-13")), "none");
  // Only ASCII letters fold.
  d->SetValue("\xC3\x89t\xC3\xA9", true);
  // The two spellings differ in one byte, 0x89 against 0xA9, which is outside ASCII, so they
  // remain two different keys.
  EXPECT_FALSE(d->HasKey("\xC3\xA9t\xC3\xA9"));
  ASSERT_TRUE(std::holds_alternative<fw::Ref<xmlDictionary>>(d->Value("X")));
}

// Nested arrays, each holding its level and then the next one.
std::string NestedArrays(int levels) {
  // Opening and closing tags are gathered apart and joined at the end. Two levels give an array
  // with 1 and an array with 2: item 0 is the level's number and item 1, where there is one, the
  // next level.
  std::string open, close;
  for (int i = 1; i <= levels; ++i) {
    open += "<array><integer>" + std::to_string(i) + "</integer>";
    close += "</array>";
  }
  return open + close;
}

TEST_F(PlistReaderTest, NestingEndsAtTheDepthLimit) {
  // One depth sits at the limit and one just past it; at the third, a walk that recursed without a
  // limit could run out of stack. In XML the levels past the limit are dropped without a message,
  // unlike in a binary list, which is refused whole.
  for (int levels : {xmlModule::kMaxDepth, xmlModule::kMaxDepth + 1, 100000}) {
    std::string message;
    fw::Ref<xmlDictionary> d = ReadBytes(Xml(NestedArrays(levels)), &message);
    EXPECT_EQ(message, "") << levels;
    int depth = 0;
    for (const xmlDictionary* level = d.get(); level;) {
      ++depth;
      // Each level must hold at least its own number, so a level that was cut off may not leave an
      // empty container behind in its parent.
      ASSERT_FALSE(level->arrayItem.empty()) << depth;
      EXPECT_EQ(Describe(level->arrayItem[0]), "i32 " + std::to_string(depth));
      const xmlDictionary* next = nullptr;
      if (level->arrayItem.size() > 1) next = std::get<fw::Ref<xmlDictionary>>(level->arrayItem[1]).get();
      level = next;
    }
    EXPECT_EQ(depth, std::min(levels, xmlModule::kMaxDepth)) << levels;
  }
}

// Every kind, nested, with the bounds of both integer widths.
const char kRichList[] =
    "<dict>"
    "<key>name</key><string>Caf\xC3\xA9 &amp; more</string>"
    "<key>empty</key><string></string>"
    "<key>max32</key><integer>2147483647</integer>"
    "<key>over32</key><integer>2147483648</integer>"
    "<key>under32</key><integer>-2147483649</integer>"
    "<key>real</key><real>0.1</real>"
    "<key>yes</key><true/><key>no</key><false/>"
    "<key>when</key><date>2009-06-15T13:45:30Z</date>"
    "<key>blob</key><data>AAEC/w==</data>"
    "<key>nothing</key><array/>"
    "<key>albums</key><dict>"
    "  <key>3A2B</key><array><integer>9007199254740993</integer><integer>-5</integer>"
    "    <dict><key>pos</key><integer>1</integer></dict><data></data></array>"
    "</dict>"
    "</dict>";

TEST_F(PlistReaderTest, BinaryListGivesTheTreeOfItsXmlForm) {
  const std::string xml = Xml(kRichList);
  const std::string fromXml = Read(xml);
  EXPECT_EQ(fromXml,
            "{name: \"Caf\xC3\xA9 & more\", empty: \"\", max32: i32 2147483647, over32: i64 2147483648, "
            "under32: i64 -2147483649, real: real 0.1, yes: true, no: false, when: date 2009-06-15 16:45:30, "
            "blob: data 000102ff, nothing: [], albums: {3A2B: [i64 9007199254740993, i32 -5, {pos: i32 1}, data ]}}");

  const std::string binary = BinaryOf(xml);
  // Makes sure that the next comparison really reads the binary form and not a second copy of the
  // XML.
  ASSERT_EQ(binary.substr(0, 6), "bplist");
  EXPECT_EQ(Read(binary), fromXml);
  // Read in place: the file is as it was and nothing was left beside it.
  EXPECT_EQ(fixtures::ReadFile(File().NativePath()), binary);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"assetsAlbumOrder"});
}

TEST_F(PlistReaderTest, BinaryListsThatDoNotConvert) {
  const std::string failed = std::string("{} | ") + kBinaryFailed;

  // Nested arrays down to an integer, written by hand.
  auto chain = [](int arrays) {
    BinaryListBuilder b;
    // Array i refers to object i + 1 and the integer is added last. chain(2) is therefore three
    // objects: an array of 1, an array of 2 and the number 7.
    for (int i = 0; i < arrays; ++i) b.Add(BinaryListBuilder::Array({static_cast<uint16_t>(i + 1)}));
    b.Add(BinaryListBuilder::Integer(7));
    return b.Build();
  };
  EXPECT_EQ(Read(chain(xmlModule::kMaxDepth)).find(" | "), std::string::npos);
  EXPECT_EQ(Read(chain(xmlModule::kMaxDepth + 1)), failed);
  EXPECT_EQ(Read(chain(30000)), failed);

  // Two arrays that contain each other: following the references would never come to an end.
  BinaryListBuilder self;
  self.Add(BinaryListBuilder::Array({1}));
  self.Add(BinaryListBuilder::Array({0}));
  EXPECT_EQ(Read(self.Build()), failed);

  // Each array refers twice to the next: 2^40 objects once written out.
  BinaryListBuilder doubling;
  for (uint16_t i = 0; i < 40; ++i)
    doubling.Add(BinaryListBuilder::Array({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1)}));
  doubling.Add(BinaryListBuilder::Integer(1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(doubling.Build()), failed);
  // The time limit is part of the check, because a reader that wrote out the repeated references
  // before refusing would also end in the same message, only much later.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  BinaryListBuilder pointsOutside;
  pointsOutside.Add(BinaryListBuilder::Array({5}));
  EXPECT_EQ(Read(pointsOutside.Build()), failed);

  BinaryListBuilder small;
  small.Add(BinaryListBuilder::Array({1}));
  small.Add(BinaryListBuilder::Integer(3));
  // The list is read correctly as it stands, so each failure below comes from the one thing
  // changed in it.
  EXPECT_EQ(Read(small.Build()), "[i32 3]");
  EXPECT_EQ(Read(small.Build(2)), failed);        // top object outside the list
  EXPECT_EQ(Read(small.Build(0, "15")), failed);  // a version libplist does not read
  std::string cut = small.Build();
  EXPECT_EQ(Read(cut.substr(0, cut.size() - 1)), failed);
  // Six letters are enough to be taken for a binary list: the message is the one for a failed
  // conversion, not the one for bad XML.
  EXPECT_EQ(Read("bplist"), failed);
}

TEST_F(PlistReaderTest, MissingFileGivesNoMessage) {
  // The old text shows that the reader empties the message even when it has nothing to report.
  std::string message = "left from before";
  fw::Ref<xmlDictionary> d = xmlModule::plistToDictionary(File("nothing here"), &message);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Empty());
  EXPECT_FALSE(d->isArray);
  EXPECT_EQ(message, "");
  EXPECT_NE(xmlModule::plistToDictionary(File("nothing here")), nullptr);
}

TEST_F(PlistReaderTest, DamagedDocumentsGiveTheParserLine) {
  struct Case {
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {"", "(line 1)"},
      {"not a property list", "(line 1)"},
      {"<plist>\n<dict>\n<key>a</key>\n<string>x</strin>\n</dict>\n</plist>", "(line 4)"},
      {Xml("<dict><key>a</key><string>x</string>"), "(line 5)"},
      {"<plist/>\n<plist/>", "(line 2)"},
      // No entity is declared or expanded, external or not.
      {"<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<plist><string>&b;</string></plist>",
       "(line 1)"},
      {"<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<plist><string>&x;</string></plist>", "(line 1)"},
  };
  for (const Case& c : cases) {
    std::string message;
    fw::Ref<xmlDictionary> d = ReadBytes(c.bytes, &message);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Empty()) << c.bytes;
    EXPECT_EQ(message.rfind(kNotXml, 0), 0u) << message;
    const std::string end = std::string(c.line) + ".";
    // The 1 stands for the space before "(line". The message has to be longer than its fixed parts
    // together, so the parser's own words cannot be missing.
    EXPECT_GT(message.size(), std::string(kNotXml).size() + end.size() + 1) << message;
    EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
    // Said once, by the caller: the reason holds no heading of its own.
    EXPECT_EQ(message.find("Error reading"), std::string::npos) << message;
  }
}

TEST_F(PlistReaderTest, FifoInPlaceOfTheFileNeverBlocks) {
  const std::string path = File().NativePath();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // The read runs on its own thread so that this one can stop waiting. The future would still wait
  // for that thread when it is destroyed, so a read that blocks has to be released below and not
  // just reported.
  auto read = std::async(std::launch::async, [this] {
    std::string message;
    fw::Ref<xmlDictionary> d = xmlModule::plistToDictionary(File(), &message);
    return DescribeTree(*d) + " | " + message;
  });
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Opening the other end lets a blocked reader go, so the test can end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "the read blocked on the FIFO";
  }
  EXPECT_EQ(read.get(), "{} | \"assetsAlbumOrder\" is not a file.");

  std::string message;
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/a folder"));
  EXPECT_EQ(DescribeTree(*xmlModule::plistToDictionary(File("a folder"), &message)), "{}");
  EXPECT_NE(message, "");
}

TEST_F(PlistReaderTest, LargeFileIsRefusedUnread) {
  fixtures::WriteFile(File().NativePath(), Xml("<dict/>"));
  // 70 << 20 is 73400320, the size named in the message. The file still begins with a valid list,
  // so its size alone is the reason for the refusal.
  std::filesystem::resize_file(File().NativePath(), 70u << 20);  // sparse: nothing written
  std::string message;
  const auto start = std::chrono::steady_clock::now();
  fw::Ref<xmlDictionary> d = xmlModule::plistToDictionary(File(), &message);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(d->Empty());
  EXPECT_EQ(message, "\"assetsAlbumOrder\" is too large (73400320 bytes).");
}

TEST(PlistDataEntryTest, Base64LinesAndTabs) {
  plistBase64dataEntry e;
  e.data = "Kestrova Photo gets photos back out of iPods and iPhones, with every size kept.";
  const std::string flat =
      "S2VzdHJvdmEgUGhvdG8gZ2V0cyBwaG90b3MgYmFjayBvdXQgb2YgaVBvZHMgYW5kIGlQaG9uZXMsIHdpdGggZXZlcnkgc2l6ZSBrZXB0Lg==";
  ASSERT_EQ(flat.size(), 108u);
  // Without arguments a line has 76 characters and no tabs, which splits the 108 into 76 and 32.
  EXPECT_EQ(e.getDataBase64(), flat.substr(0, 76) + "\n" + flat.substr(76));
  // The tabs go before each line but the first and are not counted in its 40 characters: 40, 40
  // and 28.
  EXPECT_EQ(e.getDataBase64(40, 2), flat.substr(0, 40) + "\n\t\t" + flat.substr(40, 40) + "\n\t\t" + flat.substr(80));
  // A line as long as the whole text gets no break after it.
  EXPECT_EQ(e.getDataBase64(108, 3), flat);
  EXPECT_EQ(e.getDataBase64(54, -1), flat.substr(0, 54) + "\n" + flat.substr(54));
  e.data = "ab";
  // A width of 0 is taken as 1, so "YWI=" is laid out one character to a line.
  EXPECT_EQ(e.getDataBase64(0, 1), "Y\n\tW\n\tI\n\t=");
  e.data.clear();
  EXPECT_EQ(e.getDataBase64(10, 1), "");
}

TEST(PlistDataEntryTest, Base64DecodesWhatItEncodes) {
  plistBase64dataEntry e;
  for (int i = 0; i < 256; ++i) e.data += static_cast<char>(i);
  // Lengths 1, 2 and 3 end in two, one and no padding characters, and 256 covers each byte value.
  // A width of 17 is no multiple of 4, so the breaks fall inside groups of four.
  for (size_t length : {0u, 1u, 2u, 3u, 256u}) {
    plistBase64dataEntry original, back;
    original.data = e.data.substr(0, length);
    back.putDataBase64(original.getDataBase64(17, 2));
    EXPECT_EQ(back.data, original.data) << length;
  }
  // Layout and stray characters are skipped; padding ends the data.
  e.putDataBase64(" QU\r\nJD*\t\x80RA==QUJD");
  // "QUJD" gives ABC and "RA==" gives D; the second "QUJD" comes after the padding and adds
  // nothing.
  EXPECT_EQ(e.data, "ABCD");
}

}  // namespace
