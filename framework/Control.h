#pragma once
// The control base: position and size in window coordinates, locks applied
// when the window resizes, visibility, enabling and a help tag.
#include <memory>
#include <string>

namespace fw {

class Window;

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
  void ApplyLock(int dw, int dh);
  Window& parent_;
  int left_, top_, width_, height_;
  bool visible_ = true, enabled_ = true;
  std::string helpTag_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
