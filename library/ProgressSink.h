#pragma once
// What a reader tells while it works: the stage line and the part line of
// the progress sheet, its bar, messages for the user, and the points where
// it gives way to the other threads. The thread that runs a reader
// implements it (writing the sheet, showing message boxes); a reader never
// touches a window, so it runs, and is tested and fuzzed, without one.
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  virtual void SetStage(const std::string& text) = 0;  // the stage line ("Reading Images...")
  virtual void SetPart(const std::string& text) = 0;   // the part line ("Part 1 of 3")
  virtual void SetMaximum(int maximum) = 0;            // the bar's end
  virtual void SetValue(int value) = 0;                // the bar, set as it is
  // The bar moved on to value; the sink may skip a redraw that shows nothing new.
  virtual void Step(int value) = 0;
  // A message the user must see before the reader goes on (a modal box).
  virtual void Message(const std::string& text) = 0;
  // Once per record, child, album item and photo.
  virtual void Yield() = 0;
};
