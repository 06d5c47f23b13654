#pragma once
// The font families installed on the desktop, and the stand-ins for the font
// names documents from other systems use (Helvetica, Times, Geneva, Monaco,
// Lucida Grande...): each such name has a tier of common Linux families,
// tried in order, before "System", the desktop's general font.
#include <string>
#include <vector>

namespace fw {

// The installed families, sorted; Font(i) is "" outside 0..FontCount()-1.
int FontCount();
std::string Font(int index);
// Whether a family of that name is installed (letter case aside).
bool FontInstalled(const std::string& name);
// Installed, or a known name whose tier has an installed family.
bool FontAvailable(const std::string& name);
// The installed family that shows name: the name's own family when installed,
// else the first installed family of its tier, else "System".
std::string FontFamilyFor(const std::string& name);
// The tier of stand-ins for a name (empty for names we know nothing of).
std::vector<std::string> FontStandIns(const std::string& name);
// The desktop's general font family.
std::string SystemFontFamily();

}  // namespace fw
