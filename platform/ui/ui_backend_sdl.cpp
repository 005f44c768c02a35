// The SDL2 backend: real windows, mouse and keyboard, displays, cursors and
// the clipboard. The toolkit draws each window into its cairo image; the
// backend copies that image into the window's surface.
//
// Keys: Ctrl stands for the command modifier (the shortcut key on this
// platform), Alt for option and the Super key for control.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "platform/ui/ui_alert_tone.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"

namespace {

SDL_Window* Win(TKWindow* w) { return static_cast<SDL_Window*>(w->backendData); }

uint32_t Modifiers(uint16_t mod) {
  uint32_t m = 0;
  if (mod & KMOD_CTRL) m |= kTKModCommand;
  if (mod & KMOD_SHIFT) m |= kTKModShift;
  if (mod & KMOD_CAPS) m |= kTKModCapsLock;
  if (mod & KMOD_ALT) m |= kTKModOption;
  if (mod & KMOD_GUI) m |= kTKModControl;
  return m;
}

struct KeyMap {
  SDL_Keycode sym;
  uint32_t code;
};
const KeyMap kKeys[] = {
    {SDLK_TAB, kTKKeyTab},         {SDLK_RETURN, kTKKeyReturn},   {SDLK_KP_ENTER, kTKKeyEnter},
    {SDLK_ESCAPE, kTKKeyEscape},   {SDLK_BACKSPACE, kTKKeyBackspace}, {SDLK_DELETE, kTKKeyDelete},
    {SDLK_LEFT, kTKKeyLeft},       {SDLK_RIGHT, kTKKeyRight},     {SDLK_UP, kTKKeyUp},
    {SDLK_DOWN, kTKKeyDown},
};

const KeyMap kFunctionKeys[] = {
    {SDLK_F1, kTKKeyCodeF1}, {SDLK_F2, kTKKeyCodeF2},   {SDLK_F3, kTKKeyCodeF3},   {SDLK_F4, kTKKeyCodeF4},
    {SDLK_F5, kTKKeyCodeF5}, {SDLK_F6, kTKKeyCodeF6},   {SDLK_F7, kTKKeyCodeF7},   {SDLK_F8, kTKKeyCodeF8},
    {SDLK_F9, kTKKeyCodeF9}, {SDLK_F10, kTKKeyCodeF10}, {SDLK_F11, kTKKeyCodeF11}, {SDLK_F12, kTKKeyCodeF12},
};

bool IsModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LALT:
    case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: return true;
    default: return false;
  }
}

const SDL_SystemCursor kCursors[] = {
    SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_HAND,
    SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_WAIT,
};

// The pointer leaving a window is reported as a move held to the window's
// edge, just before the window's leave event, not where the pointer went: a
// pointer that jumps out of a menu bar would seem to have passed over
// whatever title lies above where it went. Such a move is taken one pixel
// beyond the edge it was held to: outside, as the pointer is.
bool LeavePending(uint32_t windowID) {
  SDL_Event pending[16];
  const int n = SDL_PeepEvents(pending, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (pending[i].window.windowID == windowID && pending[i].window.event == SDL_WINDOWEVENT_LEAVE) return true;
  return false;
}

TKPoint UnclampedMotion(const TKWindow* w, uint32_t windowID, TKPoint where) {
  const int32_t width = TKRectWidth(w->bounds), height = TKRectHeight(w->bounds);
  const bool onEdge = where.x <= 0 || where.y <= 0 || where.x >= width - 1 || where.y >= height - 1;
  if (!onEdge || !LeavePending(windowID)) return where;
  if (where.x <= 0) where.x = -1;
  if (where.y <= 0) where.y = -1;
  if (where.x >= width - 1) where.x = width;
  if (where.y >= height - 1) where.y = height;
  return where;
}

class SDLBackend final : public TKBackend {
 public:
  ~SDLBackend() override {
    for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
    for (auto& [id, w] : windows_) SDL_DestroyWindow(Win(w));
    SDL_StopTextInput();
    TKAlertToneClose();
    // SDL stays initialised for the life of the process: SDL_Quit unloads the
    // display libraries, and a later toolkit start loads them again anyway.
  }
  TKBackendKind Kind() const override { return kTKBackendSDL; }


  bool OpenWindow(TKWindow* w, std::string* why) override {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    switch (w->kind) {
      case kTKWindowBorderless: flags |= SDL_WINDOW_BORDERLESS; break;
      case kTKWindowFloating: flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY; break;
      case kTKWindowPopup: flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP; break;
      case kTKWindowFullScreen: flags |= SDL_WINDOW_BORDERLESS; break;
      default: break;
    }
    // A window manager puts a framed window's frame, not its content, at the
    // place asked for.
    const TKRect frame = Framed(w) ? FrameInsets() : TKRect{};
    SDL_Window* win = SDL_CreateWindow(w->title.c_str(), w->bounds.left - frame.left, w->bounds.top - frame.top,
                                       TKRectWidth(w->bounds), TKRectHeight(w->bounds), flags);
    if (!win) {
      *why = SDL_GetError();
      return false;
    }
    w->backendData = win;
    windows_[SDL_GetWindowID(win)] = w;
    return true;
  }

  void CloseWindow(TKWindow* w) override {
    presented_.erase(w);
    if (!Win(w)) return;
    windows_.erase(SDL_GetWindowID(Win(w)));
    SDL_DestroyWindow(Win(w));
    w->backendData = nullptr;
  }

  void ShowWindow(TKWindow* w, bool show) override {
    if (!Win(w)) return;
    if (!show) {
      SDL_HideWindow(Win(w));
      return;
    }
    SDL_ShowWindow(Win(w));
    if (w->kind == kTKWindowFullScreen) SDL_SetWindowFullscreen(Win(w), SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (w->kind == kTKWindowModal) {
      // Made transient for the window it stands over, a window manager
      // keeps it above that window: a click on the main window no longer
      // buries the question it waits on. Both windows get their surfaces
      // first: making a window's first surface makes its X window anew,
      // and the hint would name, or sit on, the one thrown away.
      if (TKWindow* parent = ModalParent(w); parent && Win(parent) && SDL_GetWindowSurface(Win(parent)) &&
                                             SDL_GetWindowSurface(Win(w)))
        SDL_SetWindowModalFor(Win(w), Win(parent));
    }
  }

  // The window a modal window stands over: the modal window under it, else
  // the frontmost visible framed window; none when it is the only one.
  static TKWindow* ModalParent(const TKWindow* w) {
    const std::vector<TKWindow*>& stack = TKState().modalStack;
    const auto at = std::find(stack.begin(), stack.end(), w);
    if (at != stack.end() && at != stack.begin() && (*(at - 1))->visible) return *(at - 1);
    for (const std::unique_ptr<TKWindow>& other : TKState().windows)
      if (other.get() != w && other->visible && (other->kind == kTKWindowPlain || other->kind == kTKWindowModal))
        return other.get();
    return nullptr;
  }

  // Some window managers take the place SDL gives in a framed window's size
  // hints (its content's) for the frame's, and move the window down and
  // right by its frame whenever SDL sets the hints again (a size or title
  // change, showing it again): such a move is undone, so the content stays
  // where the toolkit put it. A move by the person, anywhere else, stays.
  bool UndoFrameDrift(TKWindow* w, int x, int y) {
    if (!Framed(w) || !insetsKnown_ || (insets_.left == 0 && insets_.top == 0)) return false;
    if (x != w->bounds.left + insets_.left || y != w->bounds.top + insets_.top) return false;
    SDL_SetWindowPosition(Win(w), w->bounds.left, w->bounds.top);
    return true;
  }

  // The kinds a window manager frames: plain windows and dialogs.
  static bool Framed(const TKWindow* w) { return w->kind == kTKWindowPlain || w->kind == kTKWindowModal; }

  void UpdateWindowFrame(TKWindow* w) override {
    if (!Win(w)) return;
    SDL_SetWindowTitle(Win(w), w->title.c_str());
    // SDL places the content once it knows the window's frame, which it
    // learns only when the window manager has taken the window on; until
    // then (a window not yet shown) the window manager would put the frame
    // where the content is asked to go, and the window would open lower
    // and further right by its frame each time it comes back where it was.
    TKRect frame{};
    int top = 0, left = 0;
    if (Framed(w) && (SDL_GetWindowBordersSize(Win(w), &top, &left, nullptr, nullptr) != 0 || (top | left) == 0))
      frame = FrameInsets();
    SDL_SetWindowPosition(Win(w), w->bounds.left - frame.left, w->bounds.top - frame.top);
    SDL_SetWindowSize(Win(w), TKRectWidth(w->bounds), TKRectHeight(w->bounds));
  }

  void RaiseWindow(TKWindow* w) override {
    if (Win(w) && w->visible) SDL_RaiseWindow(Win(w));
  }

  void FocusWindow(TKWindow* w) override {
    if (Win(w) && w->visible) SDL_SetWindowInputFocus(Win(w));
  }

  bool NeedsPresent() const override { return true; }

  void Present(TKWindow* w, const std::vector<TKRect>& rects) override {
    TKImage* image = w->image.get();
    if (!Win(w) || !image) return;
    SDL_Surface* surface = SDL_GetWindowSurface(Win(w));
    if (!surface) {
      // A window that can never be painted would stand blank for ever.
      TKNoteWindowSystemFailure(std::string("a window could not be painted: ") + SDL_GetError());
      return;
    }
    const TKRect shared = TKMakeRect(0, 0, std::min(surface->w, TKImageWidth(image)),
                                     std::min(surface->h, TKImageHeight(image)));
    // A surface SDL made anew (the window's size changed) holds nothing yet.
    std::vector<TKRect> parts = rects;
    if (presented_[w] != surface) parts.assign(1, shared);
    presented_[w] = surface;
    std::vector<SDL_Rect> updated;
    const uint32_t bytes = SDL_BYTESPERPIXEL(surface->format->format);
    for (const TKRect& part : parts) {
      const TKRect r = TKRectIntersect(part, shared);
      if (TKRectEmpty(r)) continue;
      const uint8_t* from = TKImagePixels(image) + size_t(r.top) * size_t(TKImageRowBytes(image)) + size_t(r.left) * 4;
      uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(r.top) * size_t(surface->pitch) +
                    size_t(r.left) * bytes;
      SDL_ConvertPixels(TKRectWidth(r), TKRectHeight(r), SDL_PIXELFORMAT_ARGB8888, from, TKImageRowBytes(image),
                        surface->format->format, to, surface->pitch);
      updated.push_back(SDL_Rect{r.left, r.top, TKRectWidth(r), TKRectHeight(r)});
    }
    if (!updated.empty()) SDL_UpdateWindowSurfaceRects(Win(w), updated.data(), int(updated.size()));
  }

  void Pump(std::deque<TKEvent>& out) override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_SYSWMEVENT) {
        NoteButtonTime(ev);
        continue;
      }
      if (ev.type == SDL_MOUSEMOTION && LeavesAtOnce(ev)) continue;
      Translate(ev, out);
      // A server time is for the event that follows it at once (a wheel
      // turn's press makes no button event).
      haveButtonTime_ = false;
    }
    SettleAppFocus(out);
  }

  // The X server's time of a press or release, which SDL hands on just
  // before the button event it makes of it. Events are read only between
  // two turns of the loop: a click made while the program was busy with the
  // one before would otherwise be dated when it was read, too late to make
  // a double click.
  void NoteButtonTime(const SDL_Event& ev) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* msg = ev.syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    if (x.type != ButtonPress && x.type != ButtonRelease) return;
    buttonServerMs_ = uint32_t(x.xbutton.time);
    haveButtonTime_ = true;
#else
    (void)ev;
#endif
  }

  // When a button event happened on the toolkit's clock: the server's time
  // carried over by the smallest lag seen between the two clocks (events
  // are read late, never early). Without a server time, when it was read.
  double ButtonEventTime() {
    const double now = TKNow();
    if (!haveButtonTime_) return now;
    haveButtonTime_ = false;
    const double server = buttonServerMs_ / 1000.0;
    // A first event, a lag grown past any busy spell (the server's clock
    // went round, or a new server) or an event before its reading starts
    // the lag afresh.
    const double lag = now - server;
    if (!haveServerLag_ || lag < serverLag_ || lag - serverLag_ > kLongestBusySeconds) {
      serverLag_ = lag;
      haveServerLag_ = true;
    }
    return server + serverLag_;
  }

  double NextInputTime() const override {
    return focusLossPending_ ? focusLossAt_ + kFocusSettleSeconds : std::numeric_limits<double>::infinity();
  }
  double MaxBlock() const override { return 0.01; }

  std::vector<TKRect> Displays() override {
    std::vector<TKRect> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(TKMakeRect(r.x, r.y, r.w, r.h));
    }
    return out;
  }

  TKRect UsableBounds(int32_t display) override {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) == 0 && r.w > 0 && r.h > 0) return TKMakeRect(r.x, r.y, r.w, r.h);
    return TKBackend::UsableBounds(display);
  }

  // Measured once on a small window of the same kind: a window manager tells
  // its frame once it has taken the window on (at once for most, a moment
  // later for some); without one the frame stays zero.
  TKRect FrameInsets() override {
    if (insetsKnown_) return insets_;
    insetsKnown_ = true;
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = SDL_Rect{0, 0, 0, 0};
    SDL_Window* probe = SDL_CreateWindow("", area.x + 40, area.y + 40, 16, 16, SDL_WINDOW_HIDDEN);
    if (!probe) return insets_;
    SDL_ShowWindow(probe);
    int top = 0, left = 0, bottom = 0, right = 0;
    const uint32_t until = SDL_GetTicks() + kFrameWaitMilliseconds;
    for (;;) {
      SDL_PumpEvents();
      if (SDL_GetWindowBordersSize(probe, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) != 0)
        break;
      top = left = bottom = right = 0;
      if (SDL_TICKS_PASSED(SDL_GetTicks(), until)) break;
      SDL_Delay(5);
    }
    SDL_DestroyWindow(probe);
    // The probe's own events concern no window of the toolkit.
    SDL_PumpEvents();
    insets_ = TKRect{top, left, bottom, right};
    return insets_;
  }

  std::string DisplayName(int32_t display) override {
    const char* name = SDL_GetDisplayName(display);
    return name ? name : "";
  }

  void SetCursor(int32_t cursor) override {
    auto custom = TKState().customCursors.find(cursor);
    if (custom != TKState().customCursors.end()) {
      SDL_Cursor*& c = cursors_[cursor];
      TKImage* picture = TKGetPicture(custom->second.pictureID);
      if (!c && picture) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(TKImagePixels(picture), TKImageWidth(picture),
                                                            TKImageHeight(picture), 32, TKImageRowBytes(picture),
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (s) {
          c = SDL_CreateColorCursor(s, custom->second.hotSpot.x, custom->second.hotSpot.y);
          SDL_FreeSurface(s);
        }
      }
      if (c) {
        SDL_SetCursor(c);
        return;
      }
      cursor = kTKCursorArrow;
    }
    if (cursor < 0 || cursor >= int32_t(sizeof kCursors / sizeof kCursors[0])) cursor = kTKCursorArrow;
    SDL_Cursor*& c = cursors_[cursor];
    if (!c) c = SDL_CreateSystemCursor(kCursors[cursor]);
    if (c) SDL_SetCursor(c);
  }

  void ShowCursor(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

  void Beep() override { TKAlertTonePlay(); }

  bool PutClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

  bool GetClipboardText(std::string* text) override {
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    *text = t;
    SDL_free(t);
    return true;
  }

  static TKWindow* VisibleFullScreenWindow() {
    for (const auto& w : TKState().windows)
      if (w->kind == kTKWindowFullScreen && w->visible) return w.get();
    return nullptr;
  }

  TKWindow* Find(uint32_t windowID) {
    auto it = windows_.find(windowID);
    return it == windows_.end() ? nullptr : it->second;
  }

 private:
  // A window of ours losing the focus is often followed at once by another
  // of ours gaining it (a click from one window into the next, a popup, a
  // dialog): the program as a whole stays active. So after each turn's
  // events the backend asks whether any of our windows has the focus; a
  // gain counts at once, a loss only when it still holds on a later turn a
  // moment after it was first seen. Asking, rather than counting loss
  // events, also catches the focus going away with a closed window.
  static constexpr double kFocusSettleSeconds = 0.25;
  // How long the window manager may take to tell a new window's frame.
  static constexpr uint32_t kFrameWaitMilliseconds = 150;
  bool insetsKnown_ = false;
  TKRect insets_{};

  bool OurWindowHasFocus() {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus && Find(SDL_GetWindowID(focus)) != nullptr;
  }

  void SettleAppFocus(std::deque<TKEvent>& out) {
    TKEvent e;
    e.time = TKNow();
    if (OurWindowHasFocus()) {
      focusLossPending_ = false;
      if (appActive_) return;
      appActive_ = true;
      e.kind = kTKEventAppActivated;
      out.push_back(e);
      return;
    }
    if (!appActive_) return;
    if (!focusLossPending_) {
      focusLossPending_ = true;
      focusLossAt_ = e.time;
      return;
    }
    if (e.time < focusLossAt_ + kFocusSettleSeconds) return;
    focusLossPending_ = false;
    appActive_ = false;
    e.kind = kTKEventAppDeactivated;
    out.push_back(e);
  }

  // As the pointer leaves a window SDL reports a move to the point where it
  // went out, pulled inside the window's edge: a place the pointer never
  // was (leaving the menu bar downwards it lands on the bar's bottom row at
  // the new x, over another menu's title). Such a move comes just before
  // the window's leave event, and is dropped.
  static bool LeavesAtOnce(const SDL_Event& motion) {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE &&
           next.window.windowID == motion.motion.windowID;
  }

  void Translate(const SDL_Event& ev, std::deque<TKEvent>& out) {
    TKEvent e;
    e.time = TKNow();
    e.modifiers = Modifiers(uint16_t(SDL_GetModState()));
    switch (ev.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        e.time = ButtonEventTime();
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? kTKEventMouseDown : kTKEventMouseUp;
        e.window = Find(ev.button.windowID);
        e.where = TKPoint{ev.button.x, ev.button.y};
        e.button = ev.button.button == SDL_BUTTON_RIGHT ? kTKButtonRight
                   : ev.button.button == SDL_BUTTON_MIDDLE ? kTKButtonMiddle : kTKButtonLeft;
        // Clicks are counted by the dispatch, from the window system's own
        // times and places (SDL's count takes its own clock and 32 px).
        break;
      case SDL_MOUSEMOTION:
        e.kind = ev.motion.state ? kTKEventMouseDragged : kTKEventMouseMoved;
        e.window = Find(ev.motion.windowID);
        e.where = TKPoint{ev.motion.x, ev.motion.y};
        if (!ev.motion.state && e.window) e.where = UnclampedMotion(e.window, ev.motion.windowID, e.where);
        break;
      case SDL_MOUSEWHEEL: {
        e.kind = kTKEventMouseWheel;
        e.window = Find(ev.wheel.windowID);
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        e.where = TKPoint{x, y};
        e.wheelX = ev.wheel.preciseX;
        e.wheelY = ev.wheel.preciseY;
        break;
      }
      case SDL_KEYUP:
        if (!IsModifierKey(ev.key.keysym.sym)) return;
        e.kind = kTKEventModifiersChanged;
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode sym = ev.key.keysym.sym;
        if (IsModifierKey(sym)) {
          e.kind = kTKEventModifiersChanged;
          break;
        }
        e.kind = kTKEventKeyDown;
        e.modifiers = Modifiers(ev.key.keysym.mod);
        for (const KeyMap& k : kKeys)
          if (k.sym == sym) e.charCode = k.code;
        for (const KeyMap& k : kFunctionKeys)
          if (k.sym == sym) {
            e.charCode = kTKKeyFunction;
            e.keyCode = k.code;
          }
        if (!e.charCode) {
          // Printable keys arrive as text input, except with a shortcut modifier.
          if (!(e.modifiers & (kTKModCommand | kTKModControl | kTKModOption)) || sym >= 128 || sym < 32) return;
          e.charCode = uint32_t(sym);
          if (e.modifiers & kTKModShift) e.charCode = uint32_t(std::toupper(int(sym)));
        }
        break;
      }
      case SDL_TEXTINPUT: {
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) return;
        // One key event per character.
        for (const TKEvent& key : TKKeyEventsForText(ev.text.text, e)) out.push_back(key);
        return;
      }
      case SDL_WINDOWEVENT: {
        TKWindow* w = Find(ev.window.windowID);
        if (!w) return;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            e.kind = kTKEventWindowClose;
            e.window = w;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            // The image is as it was: uncovered parts are only shown again.
            w->unpresented.assign(1, TKGetWindowContentRect(w));
            return;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            TKInvalidateWindow(w);
            return;
          case SDL_WINDOWEVENT_MOVED: {
            if (UndoFrameDrift(w, ev.window.data1, ev.window.data2)) return;
            int32_t width = TKRectWidth(w->bounds), height = TKRectHeight(w->bounds);
            w->bounds = TKMakeRect(ev.window.data1, ev.window.data2, width, height);
            return;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The display reports focus changes later, in order. A report
            // that a later change has overtaken (the keyboard is elsewhere
            // by now) is old news: taking the keyboard back on it would make
            // a new report, and two windows would pass the keyboard between
            // them for ever.
            if (SDL_GetKeyboardFocus() != Win(w)) return;
            // A full-screen window keeps the keyboard while it is up: the
            // windows it covers cannot be reached, and mapping it full screen
            // without a window manager hides and shows them again, each
            // show taking the focus.
            if (TKWindow* full = VisibleFullScreenWindow(); full && full != w) {
              if (TKState().keyWindow == full) FocusWindow(full);
              return;
            }
            if (w->kind != kTKWindowPopup && w->kind != kTKWindowFloating && TKState().keyWindow != w &&
                TKState().modalStack.empty())
              TKSelectWindow(w);
            return;
          default: return;
        }
        break;
      }
      case SDL_QUIT: e.kind = kTKEventQuit; break;
      case SDL_DROPFILE:
        // Files dropped from another program arrive one by one, then complete.
        if (ev.drop.file) {
          dropped_.push_back(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        if (ev.drop.windowID) dropWindow_ = ev.drop.windowID;
        return;
      case SDL_DROPCOMPLETE: {
        TKWindow* w = Find(ev.drop.windowID ? ev.drop.windowID : dropWindow_);
        std::vector<std::string> paths = std::move(dropped_);
        dropped_.clear();
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        if (w && !paths.empty())
          TKPostCall([w, paths, x, y] {
            if (TKWindowAlive(w)) TKDropFiles(w, TKPoint{x, y}, paths);
          });
        return;
      }
      default: return;
    }
    if (e.kind == kTKEventNone) return;
    TKTakeBackendInput(e);
    out.push_back(e);
  }

  std::map<uint32_t, TKWindow*> windows_;
  // The surface each window was last presented on.
  std::map<TKWindow*, SDL_Surface*> presented_;
  std::map<int32_t, SDL_Cursor*> cursors_;
  std::vector<std::string> dropped_;  // paths of a drop not yet complete
  uint32_t dropWindow_ = 0;
  bool appActive_ = false;         // the program as a whole has the focus
  bool focusLossPending_ = false;  // none of ours has it since focusLossAt_; not settled yet
  double focusLossAt_ = 0;
  // The X server's time of the button event SDL is about to report, and the
  // smallest lag seen between the toolkit's clock and the server's.
  static constexpr double kLongestBusySeconds = 10;
  uint32_t buttonServerMs_ = 0;
  bool haveButtonTime_ = false;
  double serverLag_ = 0;
  bool haveServerLag_ = false;
};

}  // namespace

namespace {

// A variable set to something: an empty one names no display.
bool Given(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// SDL's drivers that show nothing; SDL falls back to them when no display
// opens, and a program would then wait on windows nobody can see.
bool ShowsNothing(const char* driver) {
  for (const char* blind : {"offscreen", "dummy", "evdev"})
    if (driver && std::strcmp(driver, blind) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<TKBackend> TKMakeSDLBackend(std::string* why) {
  // Without a display to talk to, do not let SDL try other video drivers.
  if (!Given("DISPLAY") && !Given("WAYLAND_DISPLAY") && !Given("SDL_VIDEODRIVER")) {
    *why = std::getenv("DISPLAY") ? "DISPLAY is set but empty" : "DISPLAY is not set";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Windows are painted in memory and handed to the display whole: the
  // display's own shared image takes them. Left to itself SDL would start an
  // OpenGL driver (and its worker threads) only to ask whether it renders in
  // software. The environment variable of the same name still overrides.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *why = std::string("SDL could not start: ") + SDL_GetError();
    return nullptr;
  }
  // A driver that shows nothing is taken only when asked for by name.
  if (const char* driver = SDL_GetCurrentVideoDriver(); ShowsNothing(driver) && !Given("SDL_VIDEODRIVER")) {
    *why = std::string("SDL found no display, only its \"") + driver + "\" video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_StartTextInput();
  // The window system's own events, for the time of each button press.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<SDLBackend>();
}

bool TKSDLPushClick(TKWindow* window, TKPoint where) {
  if (TKGetBackendKind() != kTKBackendSDL || !window || !Win(window)) return false;
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.windowID = SDL_GetWindowID(Win(window));
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = SDL_PRESSED;
  ev.button.clicks = 1;
  ev.button.x = where.x;
  ev.button.y = where.y;
  if (SDL_PushEvent(&ev) < 0) return false;
  ev.type = SDL_MOUSEBUTTONUP;
  ev.button.state = SDL_RELEASED;
  return SDL_PushEvent(&ev) >= 0;
}

TKImage* TKSDLCaptureWindow(TKWindow* window) {
  if (TKGetBackendKind() != kTKBackendSDL || !window || !Win(window)) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(Win(window));
  if (!surface) return nullptr;
  TKImage* image = TKImageCreate(surface->w, surface->h);
  if (!image) return nullptr;
  SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                    SDL_PIXELFORMAT_ARGB8888, TKImagePixels(image), TKImageRowBytes(image));
  return image;
}
