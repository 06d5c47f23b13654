/*
 * Holds a document's colours in a vector indexed by colour number. The reader fills it through
 * parse, which pulls bytes and commands from the scanner; the writer adds colours, looks up their
 * numbers and prints the table. Slot 0 is reserved on both sides: lookups skip it, and 0 means
 * "not found".
 */
#include "rtf/RtfColor.h"

#include <algorithm>
#include <cctype>

#include "framework/core/Thread.h"
#include "rtf/RtfScanner.h"

RtfColor::RtfColor() : c(1, 0) {}

fw::Color RtfColor::getcolor(int32_t number) const {
  if (number < 1 || number > count()) return 0;
  return c[static_cast<size_t>(number)];
}

bool RtfColor::parse(RtfScanner& input) {
  c.clear();
  // Components beyond a byte are held to 0..255.
  int red = 0, green = 0, blue = 0;
  std::string command;
  int32_t parameter = 0;
  for (;;) {
    int ch = input.ReadByte();
    if (ch < 0) return true;
    if (ch == '{') {
      input.RtfIgnoreGroup();
    } else if (ch == ';') {
      c.push_back(fw::RGB(red, green, blue));
    } else if (ch == '}') {
      c.push_back(fw::RGB(red, green, blue));
      return true;
    } else if (ch == '\\') {
      input.RtfParseCommand(command, parameter);
      int v = std::clamp(parameter, 0, 255);
      // Skipping \bin's raw bytes keeps a brace or semicolon among them from being read as table
      // syntax; it needs the unclamped parameter.
      if (RtfScanner::RtfSameWord(command, "red")) red = v;
      else if (RtfScanner::RtfSameWord(command, "green")) green = v;
      else if (RtfScanner::RtfSameWord(command, "blue")) blue = v;
      else if (RtfScanner::RtfSameWord(command, "bin")) input.Skip(parameter);
    }
    fw::Thread::YieldPoint();
  }
}

// Gives -1 for an empty vector, so the loops and range test still find nothing.
int32_t RtfColor::count() const { return static_cast<int32_t>(c.size()) - 1; }

int32_t RtfColor::getid(fw::Color colour) const {
  for (int32_t i = 1; i <= count(); ++i)
    if (c[static_cast<size_t>(i)] == colour) return i;
  return 0;
}

void RtfColor::addcolor(fw::Color colour) { c.push_back(colour); }

std::string RtfColor::getstring() const {
  // The leading semicolon is the empty entry for slot 0.
  std::string out = "{\\colortbl;";
  for (int32_t i = 1; i <= count(); ++i) {
    fw::Color col = c[static_cast<size_t>(i)];
    out += "\\red" + std::to_string(fw::Red(col)) + "\\green" + std::to_string(fw::Green(col)) + "\\blue" +
           std::to_string(fw::Blue(col)) + ";";
  }
  return out + "}";
}
