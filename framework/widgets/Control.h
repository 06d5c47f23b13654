#pragma once
// The control base: position and size in window coordinates, locks applied
// when the window resizes, visibility, enabling, a help tag (shown as a tool
// tip), a pointer shape, keyboard focus and an optional parent control.
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Window;
enum class MouseCursorKind;  // framework/core/Application.h

class Control {
 public:
  Control(Window& parent, int left, int top, int width, int height);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Window& Parent() const { return parent_; }

  int Left() const { return left_; }
  void SetLeft(int v);
  int Top() const { return top_; }
  void SetTop(int v);
  int Width() const { return width_; }
  void SetWidth(int v);
  int Height() const { return height_; }
  void SetHeight(int v);

  // A locked edge keeps its distance to that window edge on resize; with
  // both Left and Right locked the control stretches.
  bool LockLeft = true;
  bool LockTop = true;
  bool LockRight = false;
  bool LockBottom = false;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  std::string HelpTag() const { return helpTag_; }
  void SetHelpTag(const std::string& t);

  // The pointer shown while the mouse is over the control (Arrow: the standard one).
  MouseCursorKind MouseCursor() const { return cursor_; }
  void SetMouseCursor(MouseCursorKind kind);

  // A control that takes focus is reached with Tab, in the window's tab order.
  // Canvases take none; the native kinds (buttons, menus, text) start with it.
  bool TakesFocus() const { return takesFocus_; }
  void SetTakesFocus(bool f);
  void SetFocus();
  // Whether keystrokes of its window go to this control.
  bool HasFocus() const;

  // The control this one sits inside, or nullptr. Coordinates stay window
  // coordinates; the child moves with its parent and is hidden with it, and
  // window resizes move it through its parent only (its own locks are not
  // applied). A parent of another window, itself, or one of its own
  // children is refused (false).
  Control* ParentControl() const { return parentControl_; }
  bool SetParentControl(Control* p);
  // Visible and every parent control visible.
  bool VisibleOnScreen() const;

  void Refresh();

  struct Impl;
  // The native widget, created with the parent's native window.
  Impl* impl() { return impl_.get(); }

 protected:
  // Fired by the window's Open(), before the window's own Event_Open.
  virtual void Event_Open() {}
  // Subclasses make their native widget in their constructor and hand it here.
  void SetImpl(std::unique_ptr<Impl> impl);
  void ApplyGeometry();

 private:
  friend class Window;
  friend struct WindowEvents;
  friend struct ControlPending;
  void ApplyLock(int dw, int dh);
  // Moves this control and its children by dx, dy (stored coordinates only).
  void ShiftBy(int dx, int dy);
  void ApplyVisible();
  std::vector<Control*> Children() const;
  Window& parent_;
  Control* parentControl_ = nullptr;
  int left_, top_, width_, height_;
  bool visible_ = true, enabled_ = true, takesFocus_ = false;
  MouseCursorKind cursor_{};
  std::string helpTag_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
