#pragma once
// What the widgets tier lets tests do that the program never does: play the
// user, and read back what the window system shows. Kept out of the public
// headers: only tests include this.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Application.h"
#include "framework/widgets/TextArea.h"

namespace fw {

class Control;
class Label;
class Picture;
class ScrollBar;
class Slider;
class TextArea;
class Window;

namespace testing {

// The application object ---
// The shape the platform shows over the whole application now; nullopt when
// the application sets none of its own (the standard pointer).
std::optional<MouseCursorKind> ShownMouseCursor();

// Windows ---
// What the window's close box does: the user asks the window to close.
void UserCloses(Window& w);
// Whether the window's frame offers a close box.
bool HasCloseBox(Window& w);

// The user's mouse, keyboard and focus, as the window system delivers them to
// a shown window; x and y are window coordinates. Between MouseDown and
// MouseUp, MouseMove drags with the left button held.
void MouseDown(Window& w, int x, int y);
void MouseMove(Window& w, int x, int y);
void MouseUp(Window& w, int x, int y);
// Wheel turned by whole lines, positive down (deltaY) or right (deltaX).
void MouseWheel(Window& w, int x, int y, int deltaX, int deltaY);
// A key as Event_KeyDown names it (see there), sent to the focused control.
void KeyDown(Window& w, const std::string& key);
// Makes w the active window (the previous one is deactivated).
void Activate(Window& w);
// Dismisses the modal box or chooser that is up, as its Cancel or Escape
// would; false when none is up.
bool DismissActiveModal();
// What the screen shows of the window's content now (without painting it
// again); nullptr while it is not shown.
std::shared_ptr<Picture> ScreenShot(Window& w);
// What the window's content shows after a full erase and repaint: its own
// background and painting, then every control painted afresh over it, into
// a new picture (the screen is left as it is); nullptr while it is not shown.
std::shared_ptr<Picture> RepaintedShot(Window& w);

// Controls ---
// What the native side shows: the tool tip and the pointer over the control.
std::string NativeToolTip(Control& c);
MouseCursorKind NativeCursor(Control& c);

// Labels ---
// The text the native label shows.
std::string ShownText(Label& l);

// Scroll bars ---
// The middle of the scroll bar's thumb, in window coordinates (false without a GUI).
bool ThumbCenter(ScrollBar& bar, int& x, int& y);

// Sliders ---
// The middle of the slider's handle, in window coordinates (false without a GUI).
bool HandleCenter(Slider& s, int& x, int& y);

// Text areas ---
// One stretch of the field's text in one style; paragraph ends are "\n" and
// belong to the run before them.
struct StyledRun {
  std::string text;
  TextArea::Style style;
  // The family the run is drawn in.
  std::string shownFamily;
};
// The field's text as its styled runs, in order, neighbours of equal style joined.
std::vector<StyledRun> StyledRuns(const TextArea& t);
// The fastest direct way to build the document a field shows for these runs
// (drawn as like draws): one cursor on a document of its own, with no view,
// no layout and no undo, a format made at each change of style. What
// filling a field is measured against; gives the document's length.
int BuildDetachedDocument(const TextArea& like, const std::vector<StyledRun>& runs);

// Menus ---
// What window w's menu bar shows for the item named name.
struct ShownMenuItem {
  bool found = false;
  std::string menu;      // the text of the menu that holds it
  int index = -1;        // its place in that menu, separators counted
  std::string text;      // as given, with its "&" marks
  std::string shortcut;  // as the desktop shows it, e.g. "Ctrl+Q"
  bool separator = false;
  bool enabled = false;
  bool checked = false;
};
ShownMenuItem ShownItem(Window& w, const std::string& name);

// Picks the item named name on window w's menu bar as a click does; false
// when w shows no such item or it is disabled. Its Action runs on the next
// turn of the event loop (Application::DoEvents).
bool PickMenuItem(Window& w, const std::string& name);

// Presses keys ("Ctrl+Q", or the Mac's "Cmd+Q") with w as the active window;
// true when a menu shortcut took them. The Action runs as with PickMenuItem.
bool PressShortcut(Window& w, const std::string& keys);

// Message boxes ---
// A real box as it comes up (not one the dialog script answers): the title
// the window manager writes in its frame, its text, its width and the width
// its title needs beside the frame's buttons.
struct RealBox {
  std::string title;
  std::string text;
  int width = 0;
  int titleRoom = 0;
};
// The next real box is laid out and shown to inspect, then closed at once
// (as dismissed) instead of waiting for the user.
void InspectNextRealBox(std::function<void(const RealBox&)> inspect);

// File choosers ---
// As at the start of a run: no folder used yet.
void ForgetChoosersFolder();

// The desktop ---
// How long an opener's failure still counts as a refusal, in milliseconds.
void SetOpenerVerdictTime(int ms);

}  // namespace testing
}  // namespace fw
