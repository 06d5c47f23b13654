#pragma once
// A window with the stored properties the program's windows are built from.
// Controls are members of their window and are made in its constructor;
// Open() shows the window (when Visible) and fires Event_Open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Control;
class Graphics;
class Picture;

enum class WindowFrame { Document, MovableModal, Modal, Sheet, Floating, Plain };
enum class WindowPlacement { Default, ParentCenter, MainScreen, ParentWindow };

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::string Title() const;
  void SetTitle(const std::string& t);
  int Left() const;
  void SetLeft(int v);
  int Top() const;
  void SetTop(int v);
  int Width() const;
  void SetWidth(int v);
  int Height() const;
  void SetHeight(int v);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int v);
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int v);
  WindowFrame Frame() const { return frame_; }
  void SetFrame(WindowFrame f);
  WindowPlacement Placement() const { return placement_; }
  void SetPlacement(WindowPlacement p) { placement_ = p; }
  bool Resizeable() const { return resizeable_; }
  void SetResizeable(bool r);
  bool MaximizeButton() const { return maximizeButton_; }
  // Without a close box the user cannot close the window; its own buttons do.
  bool CloseBox() const { return closeBox_; }
  void SetCloseBox(bool c);
  void SetMaximizeButton(bool m);
  bool Visible() const;  // stored visibility: shown by Open()
  void SetVisible(bool v);

  // Builds the native window if needed, shows it when Visible, fires Event_Open once.
  void Open();
  // Shows the window and returns at once; a modal or movable-modal frame is
  // shown application-modal.
  void Show();
  // Shows application-modal and runs a nested event loop until Close.
  void ShowModal();
  // Shows as a sheet (window-modal) of parent; returns at once.
  void ShowModalWithin(Window& parent);
  void Hide();
  // Fires Event_Close, hides and releases the window's native side; an
  // implicit instance is forgotten so the next use makes a new one.
  void Close();
  bool IsOpen() const;
  // Repaints the whole window: every shown canvas at once and erased first,
  // the native controls soon after.
  void Refresh();
  // The pointer, in the window's content coordinates, at the last mouse event.
  int MouseX() const;
  int MouseY() const;
  // Maximize fires Event_Maximize before the Event_Resized it causes.
  void Maximize();

  // The Tab key visits these controls in this order (each is made to take focus).
  void SetTabOrder(const std::vector<Control*>& order);

  // The windows open now (made, opened and not yet closed), shown or not.
  static int WindowCount();

  // Screens: available width and height of screen i (0-based).
  static int ScreenCount();
  static int ScreenAvailableWidth(int i);
  static int ScreenAvailableHeight(int i);

  const std::vector<Control*>& Controls() const { return controls_; }

  struct Impl;
  Impl& impl();

 protected:
  virtual void Event_Open() {}
  virtual void Event_Close() {}
  virtual void Event_Resized() {}
  virtual void Event_Maximize() {}
  virtual void Event_Moved() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  // A key the focused control left alone: the typed text, or one character
  // for the arrows (28 left, 29 right, 30 up, 31 down), 13 for Return, 27 for
  // Escape, 9 for Tab, 8 for Backspace. Returns true when handled; Return and
  // Escape not handled push the Default and Cancel buttons.
  virtual bool Event_KeyDown(const std::string& /*key*/) { return false; }
  // Paints the window's own background, under its controls.
  virtual void Event_Paint(Graphics& /*g*/) {}

 private:
  friend class Control;
  friend struct WindowEvents;
  void AddControl(Control* c);
  void RemoveControl(Control* c);
  void ApplyLocks(int oldWidth, int oldHeight);
  // Stores a new content size, moves locked controls and tells the window.
  void SizeChanged(int newWidth, int newHeight, bool fromNative);

  std::unique_ptr<Impl> impl_;
  std::vector<Control*> controls_;
  int minWidth_ = 64, minHeight_ = 64;
  WindowFrame frame_ = WindowFrame::Document;
  WindowPlacement placement_ = WindowPlacement::Default;
  bool resizeable_ = true, maximizeButton_ = false, closeBox_ = true;
  bool opened_ = false;
  bool closing_ = false;
  std::function<void()> onForget_;
  template <class W>
  friend class ImplicitInstance;
};

// Live implicit instances, so that the runtime can drop those still open at
// exit while the platform is up (a window outliving it would crash).
void RegisterImplicitInstance(void (*forget)());
void UnregisterImplicitInstance(void (*forget)());
void ForgetAllImplicitInstances();

// One implicit instance per window class, made on first use and forgotten
// after Close: `MainWindow& w = ImplicitInstance<MainWindow>::Get();`.
template <class W>
class ImplicitInstance {
 public:
  static W& Get() {
    if (!instance()) {
      instance().reset(new W());
      instance()->onForget_ = [] { Forget(); };
      RegisterImplicitInstance(&Forget);
      instance()->Open();
    }
    return *instance();
  }
  static bool Exists() { return instance() != nullptr; }
  // Drops the instance (called after Close); deletion is deferred to the event loop.
  static void Forget();

 private:
  static std::unique_ptr<W>& instance() {
    static std::unique_ptr<W> p;
    return p;
  }
};

// Deletes a closed window once the event loop is back at its top level.
void DeferDelete(std::unique_ptr<Window> w);

template <class W>
void ImplicitInstance<W>::Forget() {
  UnregisterImplicitInstance(&Forget);
  if (instance()) DeferDelete(std::unique_ptr<Window>(instance().release()));
}

}  // namespace fw
