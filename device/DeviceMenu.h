#pragma once
// What the device search and the device preparation need of the window that
// lists devices: its device menu, the loader's start, and the shuffle notice.
// The main window implements it and registers itself; with none registered
// (the search run on its own, in tests) the shared state is still filled and
// the window's parts are skipped.
#include <string>

class DeviceMenu {
 public:
  virtual ~DeviceMenu() = default;
  virtual void DeleteAllRows() = 0;
  virtual void AddRow(const std::string& text) = 0;
  // -1 for none; setting it may start a load through the window's own handler.
  virtual int ListIndex() const = 0;
  virtual void SetListIndex(int row) = 0;
  virtual int ListCount() const = 0;
  // The chosen row's text, "" for none.
  virtual std::string Text() const = 0;
  // Starts the loader unless one runs.
  virtual void BuildNewList() = 0;
  // Tells the user that the device is an iPod shuffle (without waiting).
  virtual void ShowShuffleAttached() = 0;

  // The registered menu; nullptr when none.
  static DeviceMenu* Current();
  static void Register(DeviceMenu* menu);
  static void Unregister(DeviceMenu* menu);
};
