#pragma once
// A plain toolkit window made straight from Qt, with none of this layer's
// classes: the floor that opening one of the program's windows is measured
// against. It holds as many controls of each kind as it is asked for and a
// menu bar, laid out side by side; each canvas fills itself when it paints.
#include <memory>

namespace fw::testing {

class BareWindow {
 public:
  struct Controls {
    int canvases = 0;  // plain areas that paint themselves
    int labels = 0;
    int popupMenus = 0;
    int scrollBars = 0;
    int checkBoxes = 0;
    int menus = 0;  // menus of the menu bar, three items each
  };
  BareWindow(int width, int height, const Controls& controls);
  ~BareWindow();
  BareWindow(const BareWindow&) = delete;
  BareWindow& operator=(const BareWindow&) = delete;

  // Shows the window and runs the event loop until every canvas has painted
  // itself; false when timeoutMs pass first.
  bool ShowAndWaitForPaint(int timeoutMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw::testing
