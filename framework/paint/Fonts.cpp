/*
 * Resolves a font name from a document to a family installed on this machine, falling back to the
 * name "System". Names pass through FoldedCase first, so letter case never decides a match. The
 * installed families are read once from Qt and kept in one static list together with the answers
 * already worked out. That list is shared by the lookup functions, which each take gMutex
 * themselves; it is not recursive, so none of them may be called with it held.
 */
#include "framework/paint/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "framework/core/CaseBlind.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

// The families of each kind, most faithful first: the metric clones of the
// classic faces, then the ghostscript (URW) faces, then what most desktops ship.
const std::vector<std::string> kSans = {"Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L", "FreeSans",
                                        "DejaVu Sans", "Noto Sans", "Cantarell"};
// Order is preference: with both Liberation Sans and DejaVu Sans installed, "verdana" gets DejaVu
// Sans here, while "arial" gets Liberation Sans from kSans.
const std::vector<std::string> kHumanist = {"DejaVu Sans", "Noto Sans", "Open Sans", "Liberation Sans",
                                            "Arimo", "Nimbus Sans", "FreeSans", "Cantarell"};
const std::vector<std::string> kSerif = {"Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L",
                                         "FreeSerif", "DejaVu Serif", "Noto Serif"};
const std::vector<std::string> kBookSerif = {"TeX Gyre Pagella", "P052", "URW Palladio L", "DejaVu Serif",
                                             "Liberation Serif", "Noto Serif", "FreeSerif"};
const std::vector<std::string> kMono = {"Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L",
                                        "FreeMono", "DejaVu Sans Mono", "Noto Sans Mono"};
const std::vector<std::string> kScreenMono = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono",
                                              "Cousine", "Nimbus Mono PS", "FreeMono"};
const std::vector<std::string> kSymbol = {"Standard Symbols PS", "Standard Symbols L", "OpenSymbol",
                                          "DejaVu Sans"};
const std::vector<std::string> kDingbats = {"D050000L", "Dingbats", "OpenSymbol", "DejaVu Sans"};
const std::vector<std::string> kScript = {"Z003", "URW Chancery L", "TeX Gyre Chorus", "DejaVu Serif"};

// Keys must be written as FoldedCase returns them, since lookups pass a folded name and match
// exactly. Names share a tier by pointing at the same vector.
const std::map<std::string, const std::vector<std::string>*>& Tiers() {
  static const std::map<std::string, const std::vector<std::string>*> tiers = {
      {"helvetica", &kSans},          {"helvetica neue", &kSans},       {"arial", &kSans},
      {"arial narrow", &kSans},       {"swiss", &kSans},                {"sans-serif", &kSans},
      {"geneva", &kHumanist},         {"lucida grande", &kHumanist},    {"lucida sans", &kHumanist},
      {"verdana", &kHumanist},        {"tahoma", &kHumanist},           {"trebuchet ms", &kHumanist},
      {"segoe ui", &kHumanist},       {"chicago", &kHumanist},          {"charcoal", &kHumanist},
      {"calibri", &kHumanist},        {"times", &kSerif},               {"times new roman", &kSerif},
      {"times roman", &kSerif},       {"new york", &kSerif},            {"georgia", &kSerif},
      {"cambria", &kSerif},           {"roman", &kSerif},               {"serif", &kSerif},
      {"palatino", &kBookSerif},      {"palatino linotype", &kBookSerif}, {"book antiqua", &kBookSerif},
      {"garamond", &kBookSerif},      {"courier", &kMono},              {"courier new", &kMono},
      {"modern", &kMono},             {"monospace", &kMono},            {"monaco", &kScreenMono},
      {"menlo", &kScreenMono},        {"andale mono", &kScreenMono},    {"lucida console", &kScreenMono},
      {"consolas", &kScreenMono},     {"symbol", &kSymbol},             {"zapf dingbats", &kDingbats},
      {"wingdings", &kDingbats},      {"zapf chancery", &kScript},      {"apple chancery", &kScript},
      {"script", &kScript},
  };
  return tiers;
}

struct FontList {
  std::vector<std::string> families;
  std::set<std::string> lower;                    // for the case-blind test
  // Also remembers names that ended at "System". Entries are never dropped, so a font installed
  // later is not noticed by this process.
  std::map<std::string, std::string> chosen;      // name (lower case) -> family shown
};

// Guards all that List() hands out, and the filling of it.
std::mutex gMutex;

// Call with gMutex held, and keep it while using the reference. Until a GUI application exists the
// list stays empty and each call tries again; once filled it is never reread.
FontList& List() {
  static FontList list;
  static bool filled = false;
  if (!filled && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    filled = true;
    for (const QString& f : QFontDatabase::families()) {
      list.families.push_back(internal::FromQ(f));
      list.lower.insert(FoldedCase(list.families.back()));
    }
    // Plain byte order, so capitals come before small letters: "Z003" sorts ahead of "cantarell".
    // Font() indexes follow this order.
    std::sort(list.families.begin(), list.families.end());
  }
  return list;
}

// The installed family written as the desktop writes it.
std::string InstalledSpelling(const FontList& list, const std::string& lower) {
  // Expects lower to be folded already. If two families differ only in case, the first in sorted
  // order wins.
  for (const std::string& f : list.families)
    if (FoldedCase(f) == lower) return f;
  return {};
}

}  // namespace

int FontCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return static_cast<int>(List().families.size());
}

std::string Font(int index) {
  std::lock_guard<std::mutex> lock(gMutex);
  const FontList& list = List();
  if (index < 0 || index >= static_cast<int>(list.families.size())) return {};
  return list.families[static_cast<size_t>(index)];
}

bool FontInstalled(const std::string& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  return List().lower.count(FoldedCase(name)) > 0;
}

// FontFamilyFor answers "System" both for a failed lookup and for "System" itself; the second test
// tells them apart. An empty name counts as unavailable.
bool FontAvailable(const std::string& name) { return FontFamilyFor(name) != "System" || FoldedCase(name) == "system"; }

// Lists the whole tier, installed or not. It reads only constant tables, so it needs no lock.
std::vector<std::string> FontStandIns(const std::string& name) {
  auto it = Tiers().find(FoldedCase(name));
  return it == Tiers().end() ? std::vector<std::string>{} : *it->second;
}

// With only Arimo and DejaVu Sans installed, "Helvetica" folds to "helvetica", is not installed
// itself, misses Liberation Sans in kSans and settles on "Arimo".
std::string FontFamilyFor(const std::string& name) {
  const std::string key = FoldedCase(name);
  if (key.empty() || key == "system") return "System";
  std::lock_guard<std::mutex> lock(gMutex);
  FontList& list = List();
  auto done = list.chosen.find(key);
  if (done != list.chosen.end()) return done->second;
  std::string family;
  if (list.lower.count(key)) {
    family = InstalledSpelling(list, key);
  } else if (auto it = Tiers().find(key); it != Tiers().end()) {
    for (const std::string& f : *it->second)
      if (list.lower.count(FoldedCase(f))) {
        // Returns the desktop's spelling, which may differ in case from the tier's.
        family = InstalledSpelling(list, FoldedCase(f));
        break;
      }
  }
  // Reached by unknown names and by tiers with nothing installed.
  if (family.empty()) family = "System";
  // Only once the list is known: before the platform starts nothing is installed yet.
  if (!list.families.empty()) list.chosen[key] = family;
  return family;
}

// Gives the real family name rather than the "System" placeholder, and is empty until a GUI
// application exists.
std::string SystemFontFamily() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  return internal::FromQ(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

}  // namespace fw
