#pragma once
// The colour table of one RTF document, read from the "colortbl" group.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/paint/Color.h"

class RtfScanner;

class RtfColor {
 public:
  RtfColor();
  virtual ~RtfColor() = default;

  // The colour with that number; black outside 1..count().
  virtual fw::Color getcolor(int32_t number) const;
  // Reads the rest of the table group through its closing brace (or to the
  // end of the input); always true.
  virtual bool parse(RtfScanner& input);
  // The last colour number held.
  virtual int32_t count() const;
  virtual void Version() const {}

  // Writer side.
  virtual int32_t getid(fw::Color colour) const;
  virtual void addcolor(fw::Color colour);
  virtual std::string getstring() const;

  std::vector<fw::Color> c;
};
