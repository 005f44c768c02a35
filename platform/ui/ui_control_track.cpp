// Standard behaviour of the controls: mouse tracking and keys.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_services.h"

namespace {

// Side of the square slider thumb in pixels. The thumb travels over the control's width less this
// side, and both TKSliderThumbRect and TKSliderValueAt use that same travel, so the thumb's drawn
// position and the value picked from it agree.
constexpr int32_t kThumbSide = 16;
// Longest wait in seconds for each tracking step. The loops then come back with a time-out and can
// check the control again.
constexpr double kTrackPoll = 0.05;
// Seconds between repeated page steps while the button stays held over the same part of the slider
// track.
constexpr double kPageRepeat = 0.1;

// Wraps a value-changed event naming the control and the part that moved, and sends it through the
// handler chain. It is used after each change made while tracking or typing.
void SendValueChanged(TKControl* c, int16_t part) {
  TKEvent e = TKControlEvent(kTKEventValueChanged, c, part);
  // A notice: nothing follows from whether anyone handled it.
  QVIgnoreStatus(TKSendEvent(e));
}

// Buttons and check boxes: pressed while the mouse is inside, act on release inside.
void TrackButton(TKControl* c, const TKEvent& down, int16_t part) {
  TKWindow* w = c->window;
  TKPoint p = down.where;
  uint32_t mods = down.modifiers;
  // The part is highlighted before the first mouse event arrives, so even a very quick click is
  // drawn pressed.
  TKHiliteControl(c, part);
  for (;;) {
    // Each pass waits at most kTrackPoll seconds and updates p and mods to the latest pointer
    // position and modifier keys.
    TKTrackResult r = TKTrackMouse(w, kTrackPoll, &p, &mods);
    // A time-out brings no new position, so the highlight stays as it is and the wait starts
    // again.
    if (r == kTKTrackTimedOut) continue;
    bool inside = TKRectContains(c->bounds, p);
    if (!TKControlAlive(c)) return;  // a timer may rebuild the window meanwhile
    // The highlight follows the pointer: on while inside, off when dragged out. Releasing outside
    // is how a press is cancelled.
    TKHiliteControl(c, inside ? part : int16_t(kTKPartNone));
    if (r == kTKTrackMouseUp) break;
  }
  // A release outside the bounds gives no hit and no value change. The loop's last pass has
  // already turned the highlight off.
  if (!TKRectContains(c->bounds, p)) return;
  TKHiliteControl(c, kTKPartNone);
  // A check box flips between 1 and 0. Any other value, such as 2, becomes 1.
  if (c->kind == kTKControlCheckBox) TKSetControlValue(c, c->value == 1 ? 0 : 1);
  // A sticky bevel button flips: any nonzero value becomes 0, and 0 becomes 1.
  if (c->kind == kTKControlBevelButton && c->sticky) TKSetControlValue(c, c->value ? 0 : 1);
  // The hit carries the modifiers held at release, not at press.
  TKControlHit(c, part, mods);
}

// Drags the thumb when the press lands on it. A press on the track pages the value toward the
// press point and repeats while the button is held.
void TrackSlider(TKControl* c, const TKEvent& down) {
  TKWindow* w = c->window;
  // The part under the first press decides the mode for the whole drag. A press outside the bounds
  // does nothing.
  int16_t part = TKSliderPartAt(c, down.where);
  if (part == kTKPartNone) return;
  TKPoint p = down.where;
  uint32_t mods = down.modifiers;
  if (part == kTKPartThumb) {
    TKRect thumb = TKSliderThumbRect(c);
    // Keeps the press's offset from the thumb's centre so the thumb does not jump under the
    // pointer. For example, a press at x=110 on a thumb spanning 100..116 gives grab 2, and later
    // positions are mapped at x−2.
    int32_t grab = p.x - (thumb.left + thumb.right) / 2;
    TKHiliteControl(c, kTKPartThumb);
    for (;;) {
      TKTrackResult r = TKTrackMouse(w, kTrackPoll, &p, &mods);
      if (!TKControlAlive(c)) return;
      if (r == kTKTrackTimedOut) continue;
      // TKSliderValueAt clamps to the range, so dragging past either end pins the value at the
      // minimum or the maximum.
      int32_t v = TKSliderValueAt(c, p.x - grab);
      // Only a real change sets the value and sends a notice. Moves that stay within one value
      // send nothing.
      if (v != c->value) {
        TKSetControlValue(c, v);
        SendValueChanged(c, kTKPartThumb);
      }
      if (r == kTKTrackMouseUp) break;
    }
    TKHiliteControl(c, kTKPartNone);
    // The hit is sent once, on release, after all the value-changed notices of the drag.
    TKControlHit(c, kTKPartThumb, mods);
    return;
  }
  // Paging: one step now, then repeats while the button stays down over the track.
  int32_t page = c->pageSize > 0 ? c->pageSize : std::max(1, (c->maximum - c->minimum) / 10);
  TKHiliteControl(c, part);
  // Setting the first step as due now makes the first page happen on the first pass.
  double nextStep = TKNow();
  for (;;) {
    // A step happens only when it is due and the pointer is still over the pressed part. Because
    // the thumb moves toward the press, paging stops once the thumb reaches the pointer and the
    // part under it becomes the thumb.
    if (TKNow() >= nextStep && TKSliderPartAt(c, p) == part) {
      // Page up is the side left of the thumb and lowers the value; page down raises it.
      int32_t v = c->value + (part == kTKPartPageUp ? -page : page);
      TKSetControlValue(c, v);
      SendValueChanged(c, part);
      nextStep = TKNow() + kPageRepeat;
    }
    // The wait lasts only until the next step is due, so repeats keep time even while the mouse
    // stays still. A past-due step waits 0 seconds.
    TKTrackResult r = TKTrackMouse(w, std::max(0.0, nextStep - TKNow()), &p, &mods);
    if (!TKControlAlive(c)) return;
    if (r == kTKTrackMouseUp) break;
  }
  TKHiliteControl(c, kTKPartNone);
  TKControlHit(c, part, mods);
}

// Shows the control's menu at its top-left corner, passing the current value. A choice from this
// same menu becomes the new value.
void TrackPopup(TKControl* c, const TKEvent& down) {
  if (!c->menu) return;
  TKHiliteControl(c, kTKPartMenu);
  TKMenuChoice choice = TKPopupMenu(c->menu, c->window, TKPoint{c->bounds.left, c->bounds.top}, c->value);
  TKHiliteControl(c, kTKPartNone);
  // An empty choice, or one from a menu other than the control's own, leaves the value alone. In
  // the second case that item's command, if it has one, is sent instead.
  if (!choice.item || choice.menu != c->menu) {
    // A menu command nobody answers does nothing.
    if (choice.item && choice.command) QVIgnoreStatus(TKSendCommand(choice.command, down.modifiers));
    return;
  }
  // The chosen item number becomes the value. The hit uses the press-time modifiers, since no
  // release is tracked here.
  TKSetControlValue(c, choice.item);
  TKControlHit(c, kTKPartMenu, down.modifiers);
}

int32_t EditOffsetAt(TKControl* c, TKPoint p) {
  // Gives the byte offset in the title under p, measured from 4 pixels inside the left edge, where
  // the text starts.
  return TKTextOffsetAtX(c->font, c->title.c_str(), p.x - (c->bounds.left + 4));
}

void TrackEditText(TKControl* c, const TKEvent& down) {
  TKWindow* w = c->window;
  // A control that refuses the focus keeps tracking the click.
  if (w->focus != c) QVIgnoreStatus(TKSetKeyboardFocus(w, c));
  int32_t anchor = EditOffsetAt(c, down.where);
  // A double or later click selects the whole title and skips drag tracking.
  if (down.clickCount >= 2) {
    TKSetEditSelection(c, 0, int32_t(c->title.size()));
    return;
  }
  // A single click puts a caret at the press point, and the drag then extends the selection from
  // that anchor.
  TKSetEditSelection(c, anchor, anchor);
  TKPoint p = down.where;
  uint32_t mods = 0;
  for (;;) {
    TKTrackResult r = TKTrackMouse(w, kTrackPoll, &p, &mods);
    if (r == kTKTrackTimedOut) continue;
    int32_t at = EditOffsetAt(c, p);
    // The selection is kept ordered however the drag goes. An anchor of 5 with the pointer at
    // offset 2 selects 2..5.
    TKSetEditSelection(c, std::min(anchor, at), std::max(anchor, at));
    if (r == kTKTrackMouseUp) break;
  }
}

void TrackUserPane(TKControl* c, const TKEvent& down) {
  // A pane without a hit test treats every press as its button part.
  int16_t part = c->pane.hitTest ? c->pane.hitTest(c, down.where) : int16_t(kTKPartButton);
  // A hit test that returns none means the press misses the pane: no focus change, no tracking, no
  // hit.
  if (part == kTKPartNone) return;
  // A control that refuses the focus keeps tracking the click.
  if (c->pane.focus && c->window->focus != c) QVIgnoreStatus(TKSetKeyboardFocus(c->window, c));
  if (c->pane.track) {
    // The part returned by the pane's own tracker is what gets reported. If it returns none,
    // nothing is reported.
    part = c->pane.track(c, down.where, down.modifiers);
  } else {
    TKPoint p = down.where;
    uint32_t mods = 0;
    // With no tracker, this just waits for the release, ignoring moves and time-outs.
    while (TKTrackMouse(c->window, kTrackPoll, &p, &mods) != kTKTrackMouseUp) {
    }
    // A release outside the bounds cancels the hit.
    if (!TKRectContains(c->bounds, p)) part = kTKPartNone;
  }
  if (part != kTKPartNone) TKControlHit(c, part, down.modifiers);
}

// UTF-8 neighbours of a byte offset.
int32_t PrevChar(const std::string& s, int32_t i) {
  // At or before the start of the string the result is 0.
  if (i <= 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[size_t(i)]) & 0xC0) == 0x80) --i;
  return i;
}
int32_t NextChar(const std::string& s, int32_t i) {
  int32_t n = int32_t(s.size());
  // At or past the end, the result is the string's size. Otherwise it skips continuation bytes: in
  // "éa", stepping forward from 0 returns 2.
  if (i >= n) return n;
  ++i;
  while (i < n && (static_cast<unsigned char>(s[size_t(i)]) & 0xC0) == 0x80) ++i;
  return i;
}

void ReplaceSelection(TKControl* c, const std::string& with) {
  // Needs selStart ≤ selEnd, both inside the title. The selected bytes are replaced and a caret is
  // left just after the inserted text: a selection of 2..5 replaced with "xy" leaves the caret at
  // 4.
  c->title.replace(size_t(c->selStart), size_t(c->selEnd - c->selStart), with);
  c->selStart = c->selEnd = c->selStart + int32_t(with.size());
}

// Applies one key to an edit field's text and selection. The field is redrawn for every key it
// handles, and a notice is sent only when the text changed. Keys it leaves return not handled
// before any drawing, so dispatch can use Tab, Return, Escape and the arrows itself.
QVStatus EditTextKey(TKControl* c, const TKEvent& e) {
  std::string& s = c->title;
  bool changed = false;
  switch (e.charCode) {
    case kTKKeyTab:
    case kTKKeyReturn:
    case kTKKeyEnter:
    case kTKKeyEscape: return kQVErrNotHandled;
    case kTKKeyBackspace:
      // With a caret, Backspace first widens the selection one character back. At offset 0 the
      // selection stays empty, so changed is false and no notice is sent.
      if (c->selStart == c->selEnd) c->selStart = PrevChar(s, c->selStart);
      changed = c->selEnd > c->selStart;
      ReplaceSelection(c, "");
      break;
    case kTKKeyDelete:
      // With a caret, Delete widens the selection one character forward. At the end of the text
      // nothing is removed.
      if (c->selStart == c->selEnd) c->selEnd = NextChar(s, c->selEnd);
      changed = c->selEnd > c->selStart;
      ReplaceSelection(c, "");
      break;
    case kTKKeyLeft: {
      // Left with a selection collapses it to its start; with a caret it moves back one character.
      // With Command it goes to the start of the text.
      int32_t to = c->selStart == c->selEnd ? PrevChar(s, c->selStart) : c->selStart;
      if (e.modifiers & kTKModCommand) to = 0;
      c->selStart = c->selEnd = to;
      break;
    }
    case kTKKeyRight: {
      // Right mirrors Left: it collapses to the end or moves forward one character, and with
      // Command it goes to the end of the text.
      int32_t to = c->selStart == c->selEnd ? NextChar(s, c->selEnd) : c->selEnd;
      if (e.modifiers & kTKModCommand) to = int32_t(s.size());
      c->selStart = c->selEnd = to;
      break;
    }
    case kTKKeyUp:
    case kTKKeyDown: return kQVErrNotHandled;
    default: {
      if (e.modifiers & kTKModCommand) {
        // Setting bit 0x20 folds an ASCII capital to lower case, so Command-A and Command-a match
        // alike.
        uint32_t ch = e.charCode | 0x20;
        if (ch == 'a') {
          c->selStart = 0;
          c->selEnd = int32_t(s.size());
          break;
        }
        // Copy and cut share this path. An empty selection puts nothing on the clipboard and cuts
        // nothing.
        if (ch == 'c' || ch == 'x') {
          std::string sel = s.substr(size_t(c->selStart), size_t(c->selEnd - c->selStart));
          // A clipboard that refuses the copy keeps what it had; the field is unchanged either way.
          if (!sel.empty()) QVIgnoreStatus(TKClipboardPut(kTKFlavourText, sel.data(), sel.size()));
          if (ch == 'x' && !sel.empty()) {
            ReplaceSelection(c, "");
            changed = true;
          }
          break;
        }
        if (ch == 'v') {
          std::vector<uint8_t> bytes;
          // When the clipboard has no text, the key still counts as handled and the field is
          // unchanged.
          if (TKClipboardGet(kTKFlavourText, &bytes) != kQVNoErr) break;
          std::string text(bytes.begin(), bytes.end());
          // One line only: stop at the first line break.
          text = text.substr(0, text.find_first_of("\r\n"));
          ReplaceSelection(c, text);
          changed = true;
          break;
        }
        // Other Command keys are left to menus and the window.
        return kQVErrNotHandled;
      }
      // For plain typing, empty text and control characters below 32 are left unhandled. Otherwise
      // the event's UTF-8 bytes replace the selection.
      if (!e.text[0] || static_cast<unsigned char>(e.text[0]) < 32) return kQVErrNotHandled;
      ReplaceSelection(c, e.text);
      changed = true;
      break;
    }
  }
  TKDrawControl(c);
  if (changed) SendValueChanged(c, kTKPartEditText);
  return kQVNoErr;
}

}  // namespace

// Moves the thumb's left edge linearly over the travel as the value goes from minimum to maximum,
// and centres it vertically. With a width of 116 and a range of 0..100, a value of 50 puts the
// left edge at bounds.left+50. An empty or inverted range keeps the thumb at the left.
TKRect TKSliderThumbRect(TKControl* c) {
  int32_t span = std::max(1, TKRectWidth(c->bounds) - kThumbSide);
  double range = double(c->maximum) - double(c->minimum);
  double t = range > 0 ? (double(c->value) - c->minimum) / range : 0.0;
  int32_t left = c->bounds.left + int32_t(std::lround(t * span));
  int32_t top = (c->bounds.top + c->bounds.bottom) / 2 - kThumbSide / 2;
  return TKMakeRect(left, top, kThumbSide, kThumbSide);
}

int32_t TKSliderValueAt(TKControl* c, int32_t x) {
  int32_t span = std::max(1, TKRectWidth(c->bounds) - kThumbSide);
  // Inverse of TKSliderThumbRect: x is taken as the thumb's centre and clamped to the travel. With
  // left 0 and width 116, x=58 gives (58−8)/100 = 0.5, which is 50 on a 0..100 range.
  double t = std::clamp(double(x - c->bounds.left - kThumbSide / 2) / span, 0.0, 1.0);
  double v = c->minimum + t * (double(c->maximum) - double(c->minimum));
  return int32_t(std::lround(v));
}

// Outside the bounds the result is none. Within the thumb's horizontal extent it is the thumb, at
// any height inside the bounds. Left of the thumb is page up; right of it is page down.
int16_t TKSliderPartAt(TKControl* c, TKPoint p) {
  if (!TKRectContains(c->bounds, p)) return kTKPartNone;
  TKRect thumb = TKSliderThumbRect(c);
  if (p.x >= thumb.left && p.x < thumb.right) return kTKPartThumb;
  return p.x < thumb.left ? kTKPartPageUp : kTKPartPageDown;
}

int32_t TKPrevCharOffset(const std::string& s, int32_t i) { return PrevChar(s, i); }

// Default press handling, chosen by control kind. Push and bevel buttons share the button part,
// and check boxes use their own part. Kinds not listed ignore the press.
void TKTrackControlDefault(TKControl* c, const TKEvent& down) {
  switch (c->kind) {
    case kTKControlPushButton:
    case kTKControlBevelButton: TrackButton(c, down, kTKPartButton); break;
    case kTKControlCheckBox: TrackButton(c, down, kTKPartCheckBox); break;
    case kTKControlSlider: TrackSlider(c, down); break;
    case kTKControlPopupButton: TrackPopup(c, down); break;
    case kTKControlEditText: TrackEditText(c, down); break;
    case kTKControlList: TKListClick(c, down); break;
    case kTKControlUserPane: TrackUserPane(c, down); break;
    default: break;
  }
}

// Default key handling for the focused control. Disabled controls, and kinds without key handling,
// return not handled so the window's own keys apply.
QVStatus TKControlKeyDefault(TKControl* c, const TKEvent& key) {
  if (!TKIsControlEnabled(c)) return kQVErrNotHandled;
  switch (c->kind) {
    case kTKControlEditText: return EditTextKey(c, key);
    case kTKControlUserPane: return c->pane.key ? c->pane.key(c, key) : kQVErrNotHandled;
    case kTKControlList: return TKListKey(c, key);
    default: return kQVErrNotHandled;
  }
}
