#pragma once
// A real X server (Xvfb) with a small window manager (openbox) for one test,
// and the user's hands on it: the pointer and keys through XTest, and eyes
// on the screen (each shown window read back and laid out as the screen
// shows it). Both programs are ours and are ended when the session goes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"

extern char** environ;

class XSession {
 public:
  struct Shown {
    Window id = 0;  // the program's own window (the client inside the frame)
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // the client on the screen
    int frameWidth = 0;                        // with the window manager's frame
  };

  XSession(int width, int height) : width_(width), height_(height) {}
  ~XSession() {
    if (display_) XCloseDisplay(display_);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) Stop(*it);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server (it picks a free display number) and the window
  // manager; false with a reason when either cannot be had.
  bool Start(std::string& why) {
    int fds[2];
    if (::pipe(fds) != 0) return Fail(why, "no pipe");
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    pid_t server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                         {}, fds[1]);
    ::close(fds[1]);
    if (server <= 0) {
      ::close(fds[0]);
      return Fail(why, "Xvfb (package xvfb) cannot be started");
    }
    children_.push_back(server);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return Fail(why, "Xvfb gave no display");
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) return Fail(why, "cannot open display " + name_);
    // Windows come and go while they are looked at: a window gone is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int ev, err, major, minor;
    if (!XTestQueryExtension(display_, &ev, &err, &major, &minor)) return Fail(why, "the server has no XTest");
    pid_t wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_});
    if (wm <= 0) return Fail(why, "openbox (package openbox) cannot be started");
    children_.push_back(wm);
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    if (!WaitFor([&] { return Property(DefaultRootWindow(display_), check).has_value(); }, 10000))
      return Fail(why, "the window manager did not come up");
    return true;
  }

  const std::string& DisplayName() const { return name_; }

  // Starts a program on this display with env added; its pid, or -1.
  pid_t Run(const std::string& program, const std::vector<std::string>& env, const std::string& log) {
    std::vector<std::string> all = env;
    all.push_back("DISPLAY=" + name_);
    pid_t pid = Spawn({program}, all, -1, log);
    if (pid > 0) children_.push_back(pid);
    return pid;
  }

  // Waits for pid's end; its exit status, or -1 when it has not ended in time.
  int WaitForExit(pid_t pid, int ms) {
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!ended) return -1;
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The managed windows now shown, bottom to top.
  std::vector<Shown> Windows() {
    std::vector<Shown> out;
    Window root = DefaultRootWindow(display_), parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, root, &root, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, kids[i], &a) || a.map_state != IsViewable) continue;
      Window client = ClientOf(kids[i]);
      if (!client) continue;
      Shown s;
      s.id = client;
      s.title = Title(client);
      XWindowAttributes ca;
      XGetWindowAttributes(display_, client, &ca);
      Window child;
      XTranslateCoordinates(display_, client, root, 0, 0, &s.x, &s.y, &child);
      s.width = ca.width;
      s.height = ca.height;
      s.frameWidth = a.width;
      out.push_back(s);
    }
    if (kids) XFree(kids);
    return out;
  }

  // The topmost shown window whose title is title (or any title but the
  // ones in but, when title is empty), waiting up to ms for it.
  std::optional<Shown> WaitForWindow(const std::string& title, int ms, const std::vector<Window>& but = {}) {
    std::optional<Shown> found;
    WaitFor(
        [&] {
          auto all = Windows();
          for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (std::find(but.begin(), but.end(), it->id) != but.end()) continue;
            if (title.empty() || it->title == title) {
              found = *it;
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
    Pause(40);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XFlush(display_);
    Pause(40);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    Pause(120);
  }
  // A key by its keysym (XK_Return), with Control held when asked.
  void Key(KeySym key, bool control = false) {
    const KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L), code = XKeysymToKeycode(display_, key);
    if (control) XTestFakeKeyEvent(display_, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display_, ctrl, False, CurrentTime);
    XFlush(display_);
    Pause(150);
  }

  // A key with a modifier held (XK_Alt_L, XK_e).
  void KeyWith(KeySym modifier, KeySym key) {
    const KeyCode mod = XKeysymToKeycode(display_, modifier), code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, mod, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XTestFakeKeyEvent(display_, mod, False, CurrentTime);
    XFlush(display_);
    Pause(150);
  }

  // The window the window manager has made active (its client), or 0.
  Window ActiveWindow() {
    auto value = Property(DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
    if (!value || value->size() < sizeof(long)) return 0;
    Window w = 0;
    std::memcpy(&w, value->data(), sizeof(long));
    return w;
  }

  // What the program told the window manager the window is
  // ("_NET_WM_WINDOW_TYPE_DIALOG", ...), first the one it prefers.
  std::vector<std::string> WindowTypes(Window w) {
    std::vector<std::string> names;
    auto value = Property(w, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False));
    if (!value) return names;
    for (size_t i = 0; i + sizeof(long) <= value->size(); i += sizeof(long)) {
      Atom a = 0;
      std::memcpy(&a, value->data() + i, sizeof(long));
      if (char* name = XGetAtomName(display_, a)) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    return names;
  }

  // The screen as it shows now: each window read back where it lies, bottom to top.
  // (Read window by window: xwd -root, which reads by visual, shows a window
  // mapped over another black although the screen shows it painted.)
  std::shared_ptr<fw::Picture> Screen() { return Part(0, 0, width_, height_); }
  // A part of the screen, in screen coordinates: only what lies in it is read.
  std::shared_ptr<fw::Picture> Part(int x, int y, int w, int h) {
    auto part = std::make_shared<fw::Picture>(w, h);
    Paint(DefaultRootWindow(display_), 0, 0, *part, x, y);
    return part;
  }

  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  static bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pause(25);
    }
    return true;
  }

 private:
  static bool Fail(std::string& why, const std::string& text) {
    why = text;
    return false;
  }

  pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int keepFd = -1,
              const std::string& log = "/dev/null") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& e : extraEnv) {
      const std::string key = e.substr(0, e.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& s) { return s.rfind(key, 0) == 0; }),
                env.end());
      env.push_back(e);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    (void)keepFd;  // inherited as it is (not close-on-exec)
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }

  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
      Pause(20);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  std::optional<std::string> Property(Window w, Atom name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
            Success ||
        type == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs.
    const unsigned long itemSize = format == 32 ? sizeof(long) : static_cast<unsigned long>(format / 8);
    std::string value(reinterpret_cast<char*>(data), count * itemSize);
    XFree(data);
    return value;
  }

  std::string Title(Window w) {
    if (auto name = Property(w, XInternAtom(display_, "_NET_WM_NAME", False))) return *name;
    if (auto name = Property(w, XA_WM_NAME)) return *name;
    return "";
  }

  // The window below w (or w itself) that a program made: it has WM_STATE.
  Window ClientOf(Window w) {
    const Atom state = XInternAtom(display_, "WM_STATE", False);
    if (Property(w, state)) return w;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(display_, w, &root, &parent, &kids, &n))
      for (unsigned i = 0; i < n && !found; ++i) found = ClientOf(kids[i]);
    if (kids) XFree(kids);
    return found;
  }

  // Reads w and everything shown above it into pic, w's corner at (x, y) on
  // the screen and pic's at (left, top): only the part of w that pic covers.
  void Paint(Window w, int x, int y, fw::Picture& pic, int left, int top) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return;
    const int x0 = std::max({x, left, 0}), y0 = std::max({y, top, 0});
    const int x1 = std::min({x + a.width, left + pic.Width(), width_}), y1 = std::min({y + a.height, top + pic.Height(), height_});
    if (x0 >= x1 || y0 >= y1) return;  // nor its children, which it clips
    if (XImage* img = XGetImage(display_, w, x0 - x, y0 - y, x1 - x0, y1 - y0, AllPlanes, ZPixmap)) {
      for (int j = 0; j < y1 - y0; ++j)
        for (int i = 0; i < x1 - x0; ++i)
          pic.RGBSurface().SetPixel(x0 - left + i, y0 - top + j, static_cast<fw::Color>(XGetPixel(img, i, j) & 0xFFFFFF));
      XDestroyImage(img);
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(display_, w, &root, &parent, &kids, &n))
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes ka;
        if (XGetWindowAttributes(display_, kids[i], &ka))
          Paint(kids[i], x + ka.x + ka.border_width, y + ka.y + ka.border_width, pic, left, top);
      }
    if (kids) XFree(kids);
  }

  int width_, height_;
  std::string name_;
  Display* display_ = nullptr;
  std::vector<pid_t> children_;
};
