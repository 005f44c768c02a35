/*
 * Tests the headless toolkit's controls, handler chain, keyboard focus, modal loops, help tags,
 * lists and clipboard. TKControlTest opens and shows one plain window; each test builds controls
 * in it, installs handlers that record what reaches them, and drives the toolkit with injected
 * mouse, key and text events. Injected input is queued, so every test runs it with TKRunPending or
 * TKRunFor before checking control values, focus, window bounds or the recorded calls. Some tests
 * give events their own timestamps, or use the fake clock, so that timing-dependent behaviour is
 * decided by the events' times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fourcc.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_services.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace {

// Fixture shared by every test below; the base class's SetUp runs first, so the headless toolkit
// exists before the window is made.
class TKControlTest : public TKHeadlessTest {
 protected:
  void SetUp() override {
    TKHeadlessTest::SetUp();
    // A window at (100, 100), 400 by 300; the coordinates injected later are in this window's
    // frame, so a control at (10, 10) is hit at window points near (10, 10).
    window = TKCreateWindow(kTKWindowPlain, TKMakeRect(100, 100, 400, 300), "Test");
    TKShowWindow(window);
  }
  // Mid-point of a control's bounds, with integer division: bounds (10, 10, 120, 20) give (70,
  // 20), which lies inside the control and away from its edges.
  static TKPoint Centre(TKControl* c) {
    TKRect r = TKGetControlBounds(c);
    return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  TKWindow* window = nullptr;
};

TEST_F(TKControlTest, ClickingCheckBoxTogglesItAndRunsItsHandler) {
  TKControl* box = TKNewCheckBox(window, TKMakeRect(10, 10, 120, 20), "Limiter", 0);
  int hits = 0;
  int16_t part = 0;
  TKInstallControlHandler(box, [&](TKEvent& e) {
    if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
    ++hits;
    part = e.part;
    return kQVNoErr;
  });
  // A full click is a press and a release at one point; it only counts once TKRunPending delivers
  // it.
  TKInjectClick(window, Centre(box));
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(box), 1);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(part, kTKPartCheckBox);
  TKInjectClick(window, Centre(box));
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(box), 0);
  // Released outside: no toggle, no hit.
  TKInjectMouseDown(window, Centre(box));
  TKInjectMouseUp(window, TKPoint{300, 250});
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(box), 0);
  EXPECT_EQ(hits, 2);
  // Disabled (through its container): nothing happens.
  TKControl* pane = TKNewUserPane(window, TKMakeRect(0, 0, 400, 300), {});
  // Moving the box into the pane makes the pane its container, so the pane's enabled state now
  // reaches the box.
  TKEmbedControl(box, pane);
  TKSetControlEnabled(pane, false);
  // The box's own flag was never changed; it reads as disabled only because its container is.
  EXPECT_FALSE(TKIsControlEnabled(box));
  TKInjectClick(window, Centre(box));
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(box), 0);
}

TEST_F(TKControlTest, DraggingSliderTracksLiveWithPartCodes) {
  // Bounds 20 to 236 across, range 0 to 200. With a 16-pixel thumb, 216 - 16 = 200 pixels of
  // travel cover 200 values, so one pixel is one value.
  TKControl* slider = TKNewSlider(window, TKMakeRect(20, 50, 216, 20), 0, 0, 200);
  std::vector<int32_t> live;
  std::vector<int16_t> hitParts, liveParts;
  TKInstallControlHandler(slider, [&](TKEvent& e) {
    if (e.kind == kTKEventValueChanged) {
      liveParts.push_back(e.part);
      live.push_back(TKGetControlValue(slider));
      return kQVNoErr;
    }
    if (e.kind == kTKEventControlHit) {
      hitParts.push_back(e.part);
      return kQVNoErr;
    }
    return kQVErrNotHandled;
  });
  // The thumb (16 wide) sits at the left end for value 0.
  TKPoint thumb{28, 60};
  // x = 28 is the thumb's centre at value 0: the left edge 20 plus half the thumb's 16.
  EXPECT_EQ(TKSliderPartAt(slider, thumb), kTKPartThumb);
  // Moves a moment apart each count (moves queued together count as the last).
  TKInjectMouseDown(window, thumb);
  // The last argument is the event's time. The drags are 0.1 s apart, so each is reported on its
  // own: 78 - 28 = 50, then 128 - 28 = 100.
  TKInjectMouseDrag(window, TKPoint{78, 60}, 0, 0.1);
  TKInjectMouseDrag(window, TKPoint{128, 60}, 0, 0.2);
  // 500 - 28 = 472 would be far past the maximum; the value stops at 200.
  TKInjectMouseDrag(window, TKPoint{500, 60}, 0, 0.3);  // past the end clamps
  TKInjectMouseUp(window, TKPoint{500, 60}, 0, 0.4);
  // Running for 0.5 s delivers every event up to the release at 0.4. The handler sees three value
  // changes during the drag and exactly one hit, at the release.
  TKRunFor(0.5);
  EXPECT_EQ(live, (std::vector<int32_t>{50, 100, 200}));
  EXPECT_EQ(liveParts, std::vector<int16_t>(3, kTKPartThumb));
  EXPECT_EQ(hitParts, std::vector<int16_t>{kTKPartThumb});
  EXPECT_EQ(TKGetControlValue(slider), 200);

  // A click on the track left of the thumb pages down by the page size.
  TKSetSliderPageSize(slider, 30);
  live.clear();
  // x = 40 lies left of the thumb, which sits at the right end for value 200. The part code
  // reported is kTKPartPageUp, even though the value goes down.
  TKInjectClick(window, TKPoint{40, 60});
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(slider), 170);
  EXPECT_EQ(liveParts.back(), kTKPartPageUp);
  EXPECT_EQ(hitParts.back(), kTKPartPageUp);
}

TEST_F(TKControlTest, TypingEditsTheFieldAndTabMovesAlongTheChain) {
  TKControl* a = TKNewEditText(window, TKMakeRect(10, 10, 100, 22), "");
  // The static text sits between the two fields. Tab goes from a straight to b, so the label takes
  // no part in the focus chain.
  TKNewStaticText(window, TKMakeRect(10, 40, 100, 20), "Label");
  TKControl* b = TKNewEditText(window, TKMakeRect(10, 70, 100, 22), "1.5");
  TKControl* hidden = TKNewEditText(window, TKMakeRect(10, 100, 100, 22), "");
  TKSetControlVisible(hidden, false);
  int changes = 0;
  TKInstallControlHandler(a, [&](TKEvent& e) {
    if (e.kind == kTKEventValueChanged) ++changes;
    return kQVErrNotHandled;
  });
  TKInjectClick(window, Centre(a));
  // Five characters and one backspace make six edits, each sent as its own value change: "0.25x"
  // becomes "0.25".
  TKInjectText("0.25x");
  TKInjectKey(kTKKeyBackspace);
  // The handler returns kQVErrNotHandled for every event, yet typing still works. Editing does not
  // depend on the handler taking the event.
  TKInjectKey(kTKKeyTab);
  TKRunPending();
  EXPECT_EQ(TKGetEditText(a), "0.25");
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(TKGetKeyboardFocus(window), b);
  int32_t s, e;
  // Moving in by Tab selects b's whole text, "1.5", from 0 to 3. The typed "2" then replaces it
  // instead of being inserted.
  TKGetEditSelection(b, &s, &e);
  EXPECT_EQ(s, 0);  // tabbing in selects everything
  EXPECT_EQ(e, 3);
  TKInjectText("2");
  TKInjectKey(kTKKeyTab);  // skips the hidden field, wraps to a
  TKRunPending();
  EXPECT_EQ(TKGetEditText(b), "2");
  EXPECT_EQ(TKGetKeyboardFocus(window), a);
  // Shift-Tab goes back along the chain, from a to b, again skipping the hidden field.
  TKInjectKey(kTKKeyTab, kTKModShift);
  TKRunPending();
  EXPECT_EQ(TKGetKeyboardFocus(window), b);
  // Arrows and Delete work on UTF-8 characters.
  TKSetEditText(b, "a\xC3\xA9z");
  TKSetEditSelection(b, 1, 1);
  // Forward delete removes both bytes of the character after the caret, not just one byte, which
  // would leave "a" plus a stray byte plus "z".
  TKInjectKey(kTKKeyDelete);
  TKRunPending();
  EXPECT_EQ(TKGetEditText(b), "az");
}

TEST_F(TKControlTest, ReturnPressesDefaultAndEscapeCancelButton) {
  std::vector<uint32_t> commands;
  TKControl* ok = TKNewPushButton(window, TKMakeRect(300, 260, 80, 24), "OK", QVFourCC("VLok"));
  TKControl* cancel = TKNewPushButton(window, TKMakeRect(210, 260, 80, 24), "Cancel", QVFourCC("VLn!"));
  TKNewEditText(window, TKMakeRect(10, 10, 100, 22), "x");
  // The default and cancel buttons are registered with the window. The key handling below presses
  // them even though focus is in the edit field.
  TKSetDefaultButton(window, ok);
  TKSetCancelButton(window, cancel);
  // Focus goes to the edit field, the window's only focusable control, so the keys are first
  // offered to a field that does not consume Return, Escape or Enter.
  TKAdvanceKeyboardFocus(window, false);
  TKInstallWindowHandler(window, [&](TKEvent& e) {
    if (e.kind != kTKEventCommand) return kQVErrNotHandled;
    commands.push_back(e.command);
    return kQVNoErr;
  });
  TKInjectKey(kTKKeyReturn);
  TKInjectKey(kTKKeyEscape);
  // Enter counts as Return, so the recorded commands are ok, cancel, ok.
  TKInjectKey(kTKKeyEnter);
  TKRunPending();
  EXPECT_EQ(commands, (std::vector<uint32_t>{QVFourCC("VLok"), QVFourCC("VLn!"), QVFourCC("VLok")}));
  // Command-period cancels as Escape does; a disabled button is not pressed
  // by any of its keys.
  TKInjectKey('.', kTKModCommand);
  TKRunPending();
  EXPECT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands.back(), QVFourCC("VLn!"));
  // With both buttons disabled, none of Return, Escape or Command-period adds a command; the count
  // stays at four.
  TKSetControlEnabled(ok, false);
  TKSetControlEnabled(cancel, false);
  TKInjectKey(kTKKeyReturn);
  TKInjectKey(kTKKeyEscape);
  TKInjectKey('.', kTKModCommand);
  TKRunPending();
  EXPECT_EQ(commands.size(), 4u);
}

TEST_F(TKControlTest, HandlerThatPassesLetsTheNextOneRun) {
  TKControl* button = TKNewPushButton(window, TKMakeRect(10, 10, 80, 24), "Go", QVFourCC("go  "));
  std::vector<std::string> order;
  // The application handler comes last in the chain. It takes the command, so the chain stops with
  // it.
  TKInstallAppHandler([&](TKEvent& e) {
    if (e.kind != kTKEventCommand) return kQVErrNotHandled;
    order.push_back("app");
    return kQVNoErr;
  });
  TKInstallWindowHandler(window, [&](TKEvent& e) {
    if (e.kind != kTKEventCommand) return kQVErrNotHandled;
    order.push_back("window");
    return kQVErrNotHandled;  // passes on
  });
  // Control handlers receive the hit, and window and application handlers receive the command. A
  // hit that every control handler passes on goes out as the button's command.
  TKInstallControlHandler(button, [&](TKEvent& e) {
    if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
    order.push_back("older control");
    return kQVErrNotHandled;
  });
  // The handle from the newest install is kept so that this one handler can be removed later; the
  // recorded order shows the newest runs first.
  TKHandlerRef newest = TKInstallControlHandler(button, [&](TKEvent& e) {
    if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
    order.push_back("newer control");
    return kQVErrNotHandled;
  });
  TKInjectClick(window, Centre(button));
  TKRunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"newer control", "older control", "window", "app"}));
  // A handler that takes the hit stops the command.
  TKRemoveHandler(newest);
  // This handler returns kQVNoErr for the hit. The command is never sent, so neither the window
  // nor the application handler records anything.
  TKInstallControlHandler(button, [&](TKEvent& e) { return e.kind == kTKEventControlHit ? kQVNoErr : kQVErrNotHandled; });
  order.clear();
  TKInjectClick(window, Centre(button));
  TKRunPending();
  EXPECT_TRUE(order.empty());
}

TEST_F(TKControlTest, IdsPropertiesValuesAndInheritedStates) {
  TKControl* group = TKNewUserPane(window, TKMakeRect(0, 0, 200, 200), {});
  TKControl* slider = TKNewSlider(window, TKMakeRect(10, 10, 100, 20), 5, 0, 10);
  TKControl* label = TKNewStaticText(window, TKMakeRect(10, 40, 100, 20), "Gain");
  TKEmbedControl(slider, group);
  TKEmbedControl(label, group);
  // No cycles: an assertion stops a debug build; a release build leaves
  // the tree as it was.
  EXPECT_DEBUG_DEATH(TKEmbedControl(group, slider), "embeds");
  // Panes made with TKNewUserPane start out as children of the window's root control.
  EXPECT_EQ(TKGetParentControl(group), TKGetRootControl(window));
  EXPECT_EQ(TKGetParentControl(slider), group);
  // An id is a pair of a four-character code and a number. Lookup matches both: the same code with
  // number 8 finds nothing.
  TKSetControlID(slider, TKControlID{QVFourCC("VFsl"), 7});
  TKSetControlID(label, TKControlID{QVFourCC("VFlb"), 7});
  EXPECT_EQ(TKFindControlByID(window, TKControlID{QVFourCC("VFlb"), 7}), label);
  EXPECT_EQ(TKFindControlByID(window, TKControlID{QVFourCC("VFlb"), 8}), nullptr);

  // Values clamp to the range, also when the range moves.
  TKSetControlValue(slider, 50);
  EXPECT_EQ(TKGetControlValue(slider), 10);
  // Lowering the maximum below the current value pulls the value down with it: 10 becomes 4.
  TKSetControlMaximum(slider, 4);
  EXPECT_EQ(TKGetControlValue(slider), 4);
  // A minimum of 6 above the maximum of 4 raises the maximum to 6, so the range stays ordered and
  // the value clamps to 6.
  TKSetControlMinimum(slider, 6);
  EXPECT_EQ(TKGetControlMaximum(slider), 6);
  EXPECT_EQ(TKGetControlValue(slider), 6);

  float field = 0;
  uint32_t offset = 52980;
  // Properties are stored by creator code and tag as raw bytes of the given size; here four bytes
  // of a uint32_t.
  TKSetControlProperty(slider, QVFourCC("QVc3"), QVFourCC("ofst"), &offset, 4);
  uint32_t back = 0, size = 0;
  ASSERT_EQ(TKGetControlProperty(slider, QVFourCC("QVc3"), QVFourCC("ofst"), &back, 4, &size), kQVNoErr);
  EXPECT_EQ(back, offset);
  EXPECT_EQ(size, 4u);
  uint8_t tiny[2];
  // A buffer smaller than the stored four bytes is refused with kQVErrParam rather than filled in
  // part.
  EXPECT_EQ(TKGetControlProperty(slider, QVFourCC("QVc3"), QVFourCC("ofst"), tiny, 2, &size), kQVErrParam);
  // An unknown tag, and on the next line an unknown creator, are also reported as kQVErrParam, not
  // as a separate not-found code.
  EXPECT_EQ(TKGetControlProperty(slider, QVFourCC("QVc3"), QVFourCC("base"), &field, 4, nullptr), kQVErrParam);
  EXPECT_EQ(TKGetControlProperty(slider, QVFourCC("XXXX"), QVFourCC("ofst"), &back, 4, nullptr), kQVErrParam);
  EXPECT_EQ(TKRemoveControlProperty(slider, QVFourCC("QVc3"), QVFourCC("ofst")), kQVNoErr);
  EXPECT_FALSE(TKHasControlProperty(slider, QVFourCC("QVc3"), QVFourCC("ofst")));

  TKSetControlVisible(group, false);
  EXPECT_FALSE(TKIsControlVisible(label));
  TKSetControlVisible(group, true);
  EXPECT_TRUE(TKIsControlVisible(label));
  // Deactivating the container makes its children inactive but leaves them enabled; the two states
  // are separate.
  TKSetControlActive(group, false);
  EXPECT_FALSE(TKIsControlActive(slider));
  EXPECT_TRUE(TKIsControlEnabled(slider));

  // Disposing a container disposes what it holds; lookups no longer find them.
  EXPECT_EQ(kQVNoErr, TKSetKeyboardFocus(window, nullptr));
  // Disposing the group also disposes the slider and the label inside it. The slider's id then
  // finds nothing, and the root has no children left.
  TKDisposeControl(group);
  EXPECT_EQ(TKFindControlByID(window, TKControlID{QVFourCC("VFsl"), 7}), nullptr);
  EXPECT_EQ(TKCountChildren(TKGetRootControl(window)), 0);
}

TEST_F(TKControlTest, UserPaneProceduresDrawHitTrackAndTakeKeys) {
  int tracked = 0, keys = 0, drawn = 0;
  TKUserPaneProcs procs;
  procs.draw = [&](TKControl*, TKContext*) { ++drawn; };
  // Part 1 for the left half of the pane and part 2 for the right. The pane spans 50 to 150
  // across, so the click at x = 120 is part 2.
  procs.hitTest = [](TKControl* c, TKPoint p) -> int16_t {
    return p.x < (TKGetControlBounds(c).left + TKGetControlBounds(c).right) / 2 ? 1 : 2;
  };
  // The track procedure polls the mouse in 0.05 s steps until the release. Its return value, 2, is
  // the part reported in the control hit event.
  procs.track = [&](TKControl* c, TKPoint, uint32_t) -> int16_t {
    TKPoint p;
    uint32_t mods;
    while (TKTrackMouse(TKGetControlWindow(c), 0.05, &p, &mods) != kTKTrackMouseUp) {
    }
    ++tracked;
    return 2;
  };
  procs.key = [&](TKControl*, const TKEvent& e) {
    if (e.charCode != 'k') return kQVErrNotHandled;
    ++keys;
    return kQVNoErr;
  };
  // A nonzero part asks for focus and gets part 1. That is how the clicked pane becomes the
  // window's focus and receives the 'k' key.
  procs.focus = [](TKControl*, int16_t part) -> int16_t { return part ? 1 : 0; };
  TKControl* pane = TKNewUserPane(window, TKMakeRect(50, 50, 100, 100), procs);
  int16_t hitPart = 0;
  TKInstallControlHandler(pane, [&](TKEvent& e) {
    if (e.kind == kTKEventControlHit) hitPart = e.part;
    return kQVErrNotHandled;
  });
  TKInjectClick(window, TKPoint{120, 60});
  TKInjectKey('k');
  TKRunPending();
  EXPECT_EQ(tracked, 1);
  EXPECT_EQ(hitPart, 2);
  EXPECT_EQ(TKGetKeyboardFocus(window), pane);
  EXPECT_EQ(keys, 1);
  // Drawing happens only on render, and rendering once calls the draw procedure once.
  TKRenderWindow(window);
  EXPECT_EQ(drawn, 1);
}

TEST_F(TKControlTest, ContextClickGoesToTheChainBeforeTracking) {
  TKControl* box = TKNewCheckBox(window, TKMakeRect(10, 10, 120, 20), "Enable", 0);
  int context = 0;
  TKInstallControlHandler(box, [&](TKEvent& e) {
    if (e.kind != kTKEventContextClick) return kQVErrNotHandled;
    ++context;
    return kQVNoErr;
  });
  // A right click and a Control-click are both delivered as context clicks, so context reaches 2.
  TKInjectRightClick(window, Centre(box));
  TKInjectClick(window, Centre(box), kTKModControl);
  TKRunPending();
  EXPECT_EQ(context, 2);
  // Both context clicks were handled before any tracking, so the check box was never toggled and
  // its value stays 0.
  EXPECT_EQ(TKGetControlValue(box), 0);
}

TEST_F(TKControlTest, ClipboardKeepsNamedFlavours) {
  const char secret[] = "correction";
  // A flavour named by string holds any bytes. Here that includes the terminating zero, since
  // sizeof counts it.
  ASSERT_EQ(TKClipboardPut("com.quorvane.scrap.secret", secret, sizeof secret), kQVNoErr);
  ASSERT_EQ(TKClipboardPut(kTKFlavourText, "hello", 5), kQVNoErr);
  std::vector<uint8_t> data;
  ASSERT_EQ(TKClipboardGet("com.quorvane.scrap.secret", &data), kQVNoErr);
  EXPECT_EQ(data.size(), sizeof secret);
  ASSERT_EQ(TKClipboardGet(kTKFlavourText, &data), kQVNoErr);
  EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
  // Clearing removes every flavour; a name never put returns kQVErrFileNotFound.
  TKClipboardClear();
  EXPECT_FALSE(TKClipboardHas("com.quorvane.scrap.secret"));
  EXPECT_EQ(TKClipboardGet("nothing", &data), kQVErrFileNotFound);
}

TEST_F(TKControlTest, ModalWindowsCentreOnTheirDisplay) {
  // Two displays side by side: one 1000 by 900 at the origin, and one 800 by 600 starting at x =
  // 1000.
  TKSetHeadlessDisplays({TKMakeRect(0, 0, 1000, 900), TKMakeRect(1000, 0, 800, 600)});
  TKWindow* dialog = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, 400, 300), "Dialog");
  // Horizontally centred on the first display: (1000 - 400) / 2 = 300. Vertically, 900 - 300 = 600
  // is free, and a third of it, 200, goes above.
  EXPECT_EQ(TKGetWindowBounds(dialog).left, 300);
  EXPECT_EQ(TKGetWindowBounds(dialog).top, 200);  // a third of the free height above
  TKWindow* other = TKCreateWindow(kTKWindowPlain, TKMakeRect(1100, 50, 300, 200), "Other");
  TKCenterWindow(dialog, other);
  // 1200 is 1000 + (800 - 400) / 2, which centres the dialog on the display holding the other
  // window. Centring over the window itself would give 1250 - 200 = 1050.
  EXPECT_EQ(TKGetWindowBounds(dialog).left, 1200);
  // A full-screen window takes the whole of display 1; an index with no display gives nullptr.
  TKWindow* full = TKCreateFullScreenWindow(1);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(TKGetWindowBounds(full).left, 1000);
  EXPECT_EQ(TKRectWidth(TKGetWindowBounds(full)), 800);
  EXPECT_EQ(TKCreateFullScreenWindow(5), nullptr);
}

// The application quitting its loop while a modal window is open (its host
// ended) ends the modal window at once, unanswered. The modal loop no longer
// turns on without waiting, answering nothing, until someone answers it:
// here the window's turns are counted (each asks whether input can still
// come), and after 1000 of them no more input is said to come.
namespace {
// Counts how many times the modal loop asks whether input is pending; it is reset before each run.
int gModalTurns = 0;
}  // namespace

TEST_F(TKControlTest, ModalLoopEndsWhenTheLoopIsAskedToQuit) {
  // With the fake clock, the one-second timer and the two-second bound depend on the toolkit's own
  // time, not on how fast the host runs.
  TKUseFakeClock(true);
  TKWindow* dialog = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, 300, 120), "Alert");
  gModalTurns = 0;
  // The callback says input is pending for its first 999 calls. A loop that polled without waiting
  // would use those up long before the timer's one second.
  TKSetScriptedInputPending([] { return ++gModalTurns < 1000; });
  const double start = TKNow();
  TKInstallTimer(1.0, 0, [](TKTimer*) { TKQuitLoop(); });  // fires once, then frees itself
  // Quitting the outer loop while the dialog is modal ends TKRunModal with 0, since no button
  // answered.
  EXPECT_EQ(TKRunModal(dialog), 0);
  EXPECT_LT(gModalTurns, 50) << "the window waited between turns and ended with the quit";
  EXPECT_LT(TKNow() - start, 2.0);
  // The scripted callback is removed before the outer loop runs, so later code polls for input
  // normally.
  TKSetScriptedInputPending(nullptr);
  TKRunFor(0);  // the loop around it takes the quit
  TKUseFakeClock(false);
}

TEST_F(TKControlTest, ModalLoopEndsFromAButton) {
  TKWindow* dialog = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, 300, 120), "Confirm");
  TKControl* ok = TKNewPushButton(dialog, TKMakeRect(200, 80, 80, 24), "OK", QVFourCC("VLok"));
  TKInstallWindowHandler(dialog, [&](TKEvent& e) {
    if (e.kind != kTKEventCommand || e.command != QVFourCC("VLok")) return kQVErrNotHandled;
    TKEndModal(dialog, 7);
    return kQVNoErr;
  });
  // The beep count is read before the clicks, so exactly one new beep can be checked for
  // afterwards.
  int clicksElsewhere = TKHeadlessBeepCount();
  // Both clicks are queued before TKRunModal and delivered inside its loop. The click on the other
  // window is refused while the dialog is modal.
  TKInjectClick(window, TKPoint{5, 5});  // another window: refused with a beep
  // (240, 92) is the centre of the OK button, whose bounds are 200 to 280 across and 80 to 104
  // down.
  TKInjectClick(dialog, TKPoint{240, 92});
  // The window handler passes 7 to TKEndModal, and TKRunModal returns it.
  EXPECT_EQ(TKRunModal(dialog), 7);
  (void)ok;
  EXPECT_EQ(TKHeadlessBeepCount(), clicksElsewhere + 1);
  // Ending the modal loop hides the dialog and brings the plain window back to the front.
  EXPECT_FALSE(TKIsWindowVisible(dialog));
  EXPECT_EQ(TKFrontWindow(), window);
}

}  // namespace

namespace {

TEST_F(TKControlTest, HelpTagShowsAfterTheMouseRestsAndIdleProcsRun) {
  TKControl* button = TKNewPushButton(window, TKMakeRect(10, 10, 80, 24), "Reset", 0);
  TKSetHelpTag(button, "Resets the HSL corrections to their defaults");
  int idles = 0;
  TKUserPaneProcs procs;
  procs.idle = [&](TKControl*) { ++idles; };
  TKNewUserPane(window, TKMakeRect(200, 200, 50, 50), procs);
  // The mouse rests on the button. After 0.5 s no tag is shown, but after 1.2 s in all one is, so
  // the rest needed lies between those times.
  TKInjectMouseMove(window, TKPoint{20, 20});
  TKRunFor(0.5);
  EXPECT_EQ(TKGetShownHelpTag(), nullptr);
  TKRunFor(0.7);
  ASSERT_NE(TKGetShownHelpTag(), nullptr);
  EXPECT_EQ(TKFrontWindow(), window);  // the tag never takes the key window
  // Moving onto empty window space hides the tag within 0.2 s.
  TKInjectMouseMove(window, TKPoint{300, 20});
  TKRunFor(0.2);
  EXPECT_EQ(TKGetShownHelpTag(), nullptr);
  // With tags turned off, a rest of two seconds over the button shows nothing. They are turned
  // back on so the setting does not carry into later tests.
  TKSetHelpTagsEnabled(false);
  TKInjectMouseMove(window, TKPoint{20, 20});
  TKRunFor(2.0);
  EXPECT_EQ(TKGetShownHelpTag(), nullptr);
  TKSetHelpTagsEnabled(true);
  // The waits add up to 0.5 + 0.7 + 0.2 + 2.0 = 3.4 s. At one idle call per 0.1 s that is about
  // 34, checked as at least 30.
  EXPECT_GE(idles, 30);  // every 0.1 s over 3.4 s
}

}  // namespace

namespace {

// A tag stays on the display that holds the mouse: beside the right edge it
// moves left, at the foot it goes above the mouse.
TEST_F(TKControlTest, HelpTagsStayOnTheDisplay) {
  TKSetHeadlessDisplays({TKMakeRect(0, 0, 1024, 768)});
  // The window fills the display's bottom-right corner: 824 + 200 = 1024 and 568 + 200 = 768.
  TKWindow* corner = TKCreateWindow(kTKWindowPlain, TKMakeRect(824, 568, 200, 200), "Corner");
  TKShowWindow(corner);
  TKControl* button = TKNewPushButton(corner, TKMakeRect(170, 170, 28, 28), "E", 0);
  TKSetHelpTag(button, "Pick the target color from the picture; Option-click to choose it in the color picker");
  // In screen terms the mouse is at (1014, 758), ten pixels from the right and bottom edges, so
  // the long tag has to move left and go above.
  TKInjectMouseMove(corner, TKPoint{190, 190});
  TKRunFor(1.2);
  TKWindow* tag = TKGetShownHelpTag();
  ASSERT_NE(tag, nullptr);
  const TKRect b = TKGetWindowBounds(tag);
  EXPECT_LE(b.right, 1024);
  EXPECT_LE(b.bottom, 768);
  EXPECT_GE(b.left, 0);
  // 758 is the mouse's screen y, so the tag's bottom edge lies at or above the mouse.
  EXPECT_LE(b.bottom, 568 + 190) << "above the mouse, not over it";
}

// A modal window takes the tag of the control the mouse rests on below it
// away, and none comes up there until the modal one is done.
TEST_F(TKControlTest, NoHelpTagComesUpUnderAModalWindow) {
  TKControl* button = TKNewPushButton(window, TKMakeRect(10, 10, 80, 20), "Slide", 0);
  TKSetHelpTag(button, "Saturation");
  TKInjectMouseMove(window, TKPoint{30, 15});
  TKRunFor(1.2);
  ASSERT_NE(TKGetShownHelpTag(), nullptr);
  TKWindow* question = TKCreateWindow(kTKWindowPlain, TKMakeRect(200, 200, 300, 120), "Question");
  // The question window is pushed straight onto the modal stack. This makes it count as modal
  // without entering a modal loop that would block the test.
  TKState().modalStack.push_back(question);
  // The shown tag is taken away here. The run that follows checks that the resting mouse brings no
  // new tag up while the stack holds the question.
  TKHideHelpTag();
  TKShowWindow(question);
  TKRunFor(1.2);
  EXPECT_EQ(TKGetShownHelpTag(), nullptr) << "the tag of a control under the question";
  // Popping the stack before disposing the window leaves no disposed window on the modal stack.
  TKState().modalStack.pop_back();
  TKDisposeWindow(question);
  TKRunFor(1.2);
  EXPECT_NE(TKGetShownHelpTag(), nullptr) << "the question gone, the resting mouse's tag comes back";
}

// A pane of several buttons gives each part its own tag: moving to another
// part hides the tag and shows that part's after the rest.
TEST_F(TKControlTest, EachPartOfAPaneHasItsOwnHelpTag) {
  TKUserPaneProcs procs;
  // The pane spans 10 to 110 across, with its middle at 60. Points left of it give "Play"; the
  // empty string on the right half falls back to the pane's own tag.
  procs.helpAt = [](TKControl* c, TKPoint p) -> std::string {
    const TKRect r = TKGetControlBounds(c);
    return p.x < (r.left + r.right) / 2 ? "Play" : "";
  };
  TKControl* pane = TKNewUserPane(window, TKMakeRect(10, 10, 100, 20), procs);
  TKSetHelpTag(pane, "The transport");
  struct Case {
    TKPoint where;
    const char* tag;
  } cases[] = {{{20, 15}, "Play"}, {{90, 15}, "The transport"}, {{30, 15}, "Play"}};
  for (const Case& c : cases) {
    TKInjectMouseMove(window, c.where);
    TKRunFor(0.2);
    EXPECT_EQ(TKGetShownHelpTag(), nullptr) << "a new part waits for its own rest";
    TKRunFor(1.0);
    EXPECT_NE(TKGetShownHelpTag(), nullptr);
    // hoverHelp holds the text of the tag being shown. It is checked through the shared state
    // because the tag is a window.
    EXPECT_EQ(TKState().hoverHelp, c.tag);
  }
}

// A popup narrower than its choice draws it in a smaller font that fits.
TEST_F(TKControlTest, APopupDrawsItsWholeChoiceInTheRoomItHas) {
  TKMenu* menu = TKCreateMenu(400, "");
  TKAppendMenuItem(menu, "Hue, Saturation and Luma", 0);
  TKAppendMenuItem(menu, "Hue", 0);
  TKControl* popup = TKNewPopupButton(window, TKMakeRect(10, 10, 128, 20), "", menu, 1);
  TKFont own = popup->font;
  own.size = 11;  // the correction controls' size
  TKSetControlFont(popup, own);
  // The label's room is the popup's 128 pixels less 16 on each side: 96.
  const int32_t room = 128 - 16 - 16;
  // The first item, selected by value 1, is too long for 96 pixels at size 11, so a smaller size
  // is chosen that measures within the room.
  const TKFont fitted = TKPopupLabelFont(popup);
  EXPECT_LT(fitted.size, own.size);
  EXPECT_LE(TKMeasureText(fitted, "Hue, Saturation and Luma").width, room);
  // Choosing "Hue", which fits, brings back the control's own size of 11.
  TKSetControlValue(popup, 2);
  EXPECT_EQ(TKPopupLabelFont(popup).size, own.size) << "a choice that fits keeps the control's font";
}

TEST_F(TKControlTest, ListSortsByHeaderClickAndEditsItsEditableColumn) {
  TKControl* list = TKNewList(window, TKMakeRect(10, 10, 300, 200));
  // Each column is given a title, a width, an editable flag and a numeric flag. "Name" can be
  // edited, and "Used" sorts by number.
  TKListSetColumns(list, {{"Name", 150, true, false}, {"Used", 150, false, true}});
  TKListAddRow(list, 1, {"Warm", "12"});
  TKListAddRow(list, 2, {"Bleach", "4"});
  TKListAddRow(list, 3, {"Night", "100"});
  TKListSelectRow(list, 0);  // Warm
  // Header of the numeric column: ascending by number, then descending.
  TKInjectClick(window, TKPoint{200, 15});
  TKRunPending();
  EXPECT_EQ(TKListGetCell(list, 0, 0), "Bleach");
  EXPECT_EQ(TKListGetCell(list, 2, 0), "Night");  // 100 after 12: by number, not text
  // Warm, the selected row, now sits at index 1. The selection follows the row's id, 1, and not
  // its old index 0.
  EXPECT_EQ(TKListRowID(list, TKListSelectedRow(list)), 1);  // the selection follows its row
  TKInjectClick(window, TKPoint{200, 15});
  TKRunPending();
  EXPECT_FALSE(TKListSortAscending(list));
  EXPECT_EQ(TKListGetCell(list, 0, 0), "Night");

  // Double click on the editable column opens the editor; Return commits.
  int edits = 0;
  int32_t editedRow = -1, editedColumn = -1;
  TKInstallControlHandler(list, [&](TKEvent& e) {
    if (e.kind != kTKEventValueChanged) return kQVErrNotHandled;
    ++edits;
    editedRow = e.row;
    editedColumn = e.column;
    return kQVNoErr;
  });
  // A point five pixels into the first row, below the header. After the descending sort that row
  // is Night.
  TKPoint firstRow{40, 10 + kTKListHeaderHeight + 5};
  // The last argument is the click count, so the second click arrives as the second click of a
  // double click.
  TKInjectClick(window, firstRow, 0, 1);
  TKInjectClick(window, firstRow, 0, 2);
  TKRunPending();
  ASSERT_EQ(TKListEditingRow(list), 0);
  // The editor opens with the caret after the text, not with the text selected. Backspace removes
  // the final "t", and the typed text gives "Nighe Sky".
  TKInjectKey(kTKKeyBackspace);
  TKInjectText("e Sky");
  TKInjectKey(kTKKeyReturn);
  TKRunPending();
  EXPECT_EQ(TKListGetCell(list, 0, 0), "Nighe Sky");
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(editedRow, 0);
  EXPECT_EQ(editedColumn, 0);
  // The numeric column is not editable; Escape cancels an open editor.
  EXPECT_EQ(TKListEditCell(list, 0, 1), kQVErrParam);
  // Row 1 is Warm in the descending order. Escape drops the typed "zzz", closes the editor and
  // keeps the old text.
  ASSERT_EQ(TKListEditCell(list, 1, 0), kQVNoErr);
  TKInjectText("zzz");
  TKInjectKey(kTKKeyEscape);
  TKRunPending();
  EXPECT_EQ(TKListEditingRow(list), -1);
  EXPECT_EQ(TKListGetCell(list, 1, 0), "Warm");
}

TEST_F(TKControlTest, StickyBevelButtonStaysDownAndTrackingRegionsReportCrossings) {
  // The last argument makes the bevel button sticky: each click flips its value between 1 and 0
  // rather than springing back.
  TKControl* bevel = TKNewBevelButton(window, TKMakeRect(10, 10, 60, 30), "Split", 0, true);
  TKInjectClick(window, Centre(bevel));
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(bevel), 1);
  TKInjectClick(window, Centre(bevel));
  TKRunPending();
  EXPECT_EQ(TKGetControlValue(bevel), 0);

  std::vector<std::pair<TKEventKind, int32_t>> crossings;
  TKInstallWindowHandler(window, [&](TKEvent& e) {
    if (e.kind == kTKEventMouseEntered || e.kind == kTKEventMouseExited) crossings.push_back({e.kind, e.regionID});
    return kQVErrNotHandled;
  });
  // The region has id 7 and spans 100 to 150 on both axes.
  TKAddTrackingRegion(window, TKMakeRect(100, 100, 50, 50), 7);
  // (90, 90) is outside, (120, 120) enters and (130, 130) stays inside without an event, and (200,
  // 130) leaves. That is exactly one enter and one exit.
  TKInjectMouseMove(window, TKPoint{90, 90});
  TKInjectMouseMove(window, TKPoint{120, 120});
  TKInjectMouseMove(window, TKPoint{130, 130});
  TKInjectMouseMove(window, TKPoint{200, 130});
  TKRunPending();
  EXPECT_EQ(crossings, (std::vector<std::pair<TKEventKind, int32_t>>{{kTKEventMouseEntered, 7}, {kTKEventMouseExited, 7}}));
}

}  // namespace

namespace {

TEST_F(TKControlTest, HandlerMayDisposeItsOwnControl) {
  TKControl* button = TKNewPushButton(window, TKMakeRect(10, 10, 80, 24), "Rebuild", QVFourCC("rbld"));
  TKControl* group = TKNewUserPane(window, TKMakeRect(0, 0, 200, 100), {});
  TKEmbedControl(button, group);
  int commands = 0;
  TKInstallWindowHandler(window, [&](TKEvent& e) {
    if (e.kind == kTKEventCommand) ++commands;
    return kQVErrNotHandled;
  });
  TKInstallControlHandler(button, [&](TKEvent& e) {
    if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
    // The handler disposes the pane holding the button while the button's own hit is still being
    // handled; the click must not touch the disposed control afterwards.
    TKDisposeControl(group);  // takes the button with it
    return kQVErrNotHandled;
  });
  TKInjectClick(window, TKPoint{50, 20});
  TKRunPending();
  EXPECT_EQ(TKCountChildren(TKGetRootControl(window)), 0);
  // The hit was passed on, so the button's command still reaches the window handler once after the
  // button is gone.
  EXPECT_EQ(commands, 1);  // the command still goes out to the window
}

// An idle procedure may dispose panes still waiting for their turn, itself,
// or its whole window; the panes that went get no idle call.
TEST_F(TKControlTest, IdleProcedureMayDisposeWhatComesAfterIt) {
  int laterIdles = 0;
  TKUserPaneProcs counted;
  counted.idle = [&](TKControl*) { ++laterIdles; };
  TKControl* doomed = nullptr;
  TKUserPaneProcs disposer;
  // Disposes the pane after itself in the root's order, together with that pane's child, and then
  // disposes itself. All of this happens during one idle pass.
  disposer.idle = [&](TKControl* self) {
    TKDisposeControl(doomed);
    TKDisposeControl(self);
  };
  TKControl* group = TKNewUserPane(window, TKMakeRect(0, 0, 100, 100), {});
  // Root order: the group holding the disposer, then doomed with a counted child, then a last
  // counted pane. Only that last pane is still there when its turn comes.
  TKEmbedControl(TKNewUserPane(window, TKMakeRect(0, 0, 10, 10), disposer), group);
  doomed = TKNewUserPane(window, TKMakeRect(10, 0, 10, 10), counted);
  TKEmbedControl(TKNewUserPane(window, TKMakeRect(0, 0, 5, 5), counted), doomed);
  TKNewUserPane(window, TKMakeRect(20, 0, 10, 10), counted);
  TKRunFor(0.15);  // one idle turn
  EXPECT_EQ(laterIdles, 1);  // only the last pane
  // The group and the last pane remain under the root, and the group is empty now that the
  // disposer is gone.
  EXPECT_EQ(TKCountChildren(TKGetRootControl(window)), 2);
  EXPECT_EQ(TKCountChildren(group), 0);

  TKUserPaneProcs closer;
  // Disposing the whole window from an idle call ends the pass. The last counted pane goes with
  // the window and gets no call.
  closer.idle = [&](TKControl* self) { TKDisposeWindow(TKGetControlWindow(self)); };
  TKEmbedControl(TKNewUserPane(window, TKMakeRect(0, 0, 5, 5), closer), group);
  TKRunFor(0.1);
  EXPECT_EQ(TKFrontWindow(), nullptr);
  EXPECT_EQ(laterIdles, 1);  // the last pane went with the window before its turn
}

TEST_F(TKControlTest, EditFieldCutsCopiesAndPastesOneLine) {
  TKControl* field = TKNewEditText(window, TKMakeRect(10, 10, 200, 22), "0.25");
  // Focusing the field selects all of "0.25", so Command-X cuts the whole text and leaves the
  // field empty.
  EXPECT_EQ(kQVNoErr, TKSetKeyboardFocus(window, field));  // selects everything
  TKInjectKey('x', kTKModCommand);
  TKRunPending();
  EXPECT_EQ(TKGetEditText(field), "");
  const char twoLines[] = "1.5\nsecond line";
  // The size leaves out the terminating zero. The pasted text holds a line break.
  EXPECT_EQ(kQVNoErr, TKClipboardPut(kTKFlavourText, twoLines, sizeof twoLines - 1));
  TKInjectKey('v', kTKModCommand);
  TKInjectKey('a', kTKModCommand);
  TKInjectKey('c', kTKModCommand);
  TKRunPending();
  // Pasting keeps only the text before the first line break, since the field holds one line.
  // Command-A then Command-C copy exactly "1.5".
  EXPECT_EQ(TKGetEditText(field), "1.5");
  std::vector<uint8_t> copied;
  ASSERT_EQ(TKClipboardGet(kTKFlavourText, &copied), kQVNoErr);
  EXPECT_EQ(std::string(copied.begin(), copied.end()), "1.5");
}

}  // namespace

namespace {

TEST_F(TKControlTest, ModifierChangesFunctionKeysWindowDrawAndVisibilityReachTheHandlers) {
  std::vector<uint32_t> modifierStates;
  uint32_t functionKey = 0, functionMods = 0;
  int windowDraws = 0;
  TKInstallWindowHandler(window, [&](TKEvent& e) {
    switch (e.kind) {
      case kTKEventModifiersChanged: modifierStates.push_back(e.modifiers); return kQVNoErr;
      case kTKEventKeyDown:
        // Function keys come as key-down events with the marker char code, and the key itself is
        // in keyCode.
        if (e.charCode != kTKKeyFunction) return kQVErrNotHandled;
        functionKey = e.keyCode;
        functionMods = e.modifiers;
        return kQVNoErr;
      case kTKEventWindowDraw:
        ++windowDraws;
        // The handler paints the top-left ten pixels red and passes the event on, so the window's
        // own drawing goes on after it.
        TKSetFillColor(e.ctx, TKColor{1, 0, 0, 1});
        TKFillRect(e.ctx, TKMakeRect(0, 0, 10, 10));
        return kQVErrNotHandled;
      default: return kQVErrNotHandled;
    }
  });
  TKInjectModifiers(kTKModShift);
  TKInjectModifiers(kTKModShift | kTKModCapsLock);
  TKInjectFunctionKey(kTKKeyCodeF3, kTKModShift);
  TKRunPending();
  EXPECT_EQ(modifierStates, (std::vector<uint32_t>{kTKModShift, kTKModShift | kTKModCapsLock}));
  EXPECT_EQ(TKGetModifiers(), kTKModShift);  // the function key's own state came last
  EXPECT_EQ(functionKey, kTKKeyCodeF3);
  EXPECT_EQ(functionMods, kTKModShift);
  TKImage* image = TKRenderWindow(window);
  EXPECT_EQ(windowDraws, 1);
  // The pixel at (5, 5) lies inside the 10 by 10 square the handler filled, and reads back as
  // opaque red.
  EXPECT_EQ(TKImageGetPixel(image, 5, 5), 0xFFFF0000u);

  TKControl* group = TKNewUserPane(window, TKMakeRect(0, 0, 100, 100), {});
  TKControl* inner = TKNewUserPane(window, TKMakeRect(10, 10, 50, 50), {});
  TKControl* hiddenInner = TKNewUserPane(window, TKMakeRect(10, 10, 50, 50), {});
  TKEmbedControl(inner, group);
  TKEmbedControl(hiddenInner, group);
  TKSetControlVisible(hiddenInner, false);
  std::vector<std::pair<TKControl*, int16_t>> changes;
  for (TKControl* c : {group, inner, hiddenInner})
    TKInstallControlHandler(c, [&changes, c](TKEvent& e) {
      if (e.kind == kTKEventVisibilityChanged && e.control == c) changes.push_back({c, e.part});
      return kQVErrNotHandled;
    });
  // Hiding and showing the group each report the group and then the inner pane, with part 0 for
  // hidden and 1 for shown.
  TKSetControlVisible(group, false);
  TKSetControlVisible(group, true);
  // The already hidden control is not told: its visibility did not change.
  EXPECT_EQ(changes, (std::vector<std::pair<TKControl*, int16_t>>{{group, 0}, {inner, 0}, {group, 1}, {inner, 1}}));
}

}  // namespace

namespace {

// A double click on a list needs both presses on one row, close in time by
// the events' own clock; presses on two rows are two single clicks, even
// when the window system counts them as a double click.
TEST_F(TKControlTest, AListDoubleClickNeedsBothPressesOnOneRow) {
  TKControl* list = TKNewList(window, TKMakeRect(10, 10, 300, 200));
  // A single non-editable, non-numeric column. Rows a to d get ids 100 to 103.
  TKListSetColumns(list, {{"Name", 300, false, false, QVFourCC("name")}});
  for (int i = 0; i < 4; ++i) TKListAddRow(list, 100 + i, {std::string(1, char('a' + i))});
  std::vector<int32_t> doubled;
  TKListProcs procs;
  procs.notify = [&](TKControl*, TKListNotification note, int32_t id) {
    if (note == kTKListDoubleClick) doubled.push_back(id);
  };
  TKListSetProcs(list, procs);
  // kTKListHeaderHeight and kTKListRowHeight turn a row index into a window y, so each case can
  // aim at a row or at the line between two rows.
  const int32_t top = 10 + kTKListHeaderHeight;
  const int32_t boundary = top + kTKListRowHeight;  // between rows 0 and 1
  struct Case {
    const char* name;
    TKPoint first, second;
    double apart;          // seconds between the presses
    // A count of 1 leaves the pairing to the list, which uses the press times and rows. A count of
    // 2 says the window system already counted a double click, which the list still refuses when
    // the rows differ.
    int32_t secondCount;   // the second press's count as the window system gives it (1: ours to count)
    std::vector<int32_t> expected;
  } cases[] = {
      {"one row, quickly", {40, top + 5}, {41, top + 6}, 0.2, 1, {100}},
      {"one row, too slowly", {40, top + 5}, {40, top + 5}, 0.5, 1, {}},
      {"two rows a few pixels apart", {40, boundary - 2}, {40, boundary + 1}, 0.2, 1, {}},
      {"two rows counted as a double click", {40, top + 5}, {40, top + 5 + kTKListRowHeight}, 0.35, 2, {}},
      {"one row counted as a double click", {40, top + 5}, {40, top + 8}, 0.35, 2, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doubled.clear();
    // A second with no input before each pair means no earlier case's press can pair with this
    // one.
    TKRunFor(1.0);  // nothing before the pair counts with it
    const double t = TKNow();
    for (int press = 0; press < 2; ++press) {
      TKEvent e;
      e.window = window;
      e.where = press ? c.second : c.first;
      e.clickCount = press ? c.secondCount : 1;
      e.kind = kTKEventMouseDown;
      // Each press and its release, 0.05 s later, carry explicit times. The gap between the two
      // presses is the case's, however fast the test itself runs.
      TKInjectEvent(e, t + press * c.apart);
      e.kind = kTKEventMouseUp;
      TKInjectEvent(e, t + press * c.apart + 0.05);
    }
    TKRunFor(1.0);
    EXPECT_EQ(doubled, c.expected);
  }
}

TEST_F(TKControlTest, ListMultipleSelectionAndColumnWidths) {
  TKControl* list = TKNewList(window, TKMakeRect(10, 10, 300, 200));
  TKListSetColumns(list, {{"Name", 150, false, false, QVFourCC("name")}, {"Type", 150, false, false, QVFourCC("type")}});
  for (int i = 0; i < 5; ++i) TKListAddRow(list, 100 + i, {std::string(1, char('e' - i)), "Preset"});
  // y of a point five pixels into a given row: row 1 is 10 + header + one row height + 5.
  auto rowY = [](int row) { return 10 + kTKListHeaderHeight + row * kTKListRowHeight + 5; };
  TKInjectClick(window, TKPoint{40, rowY(1)});
  // Multiple selection is still off, so the Command-click replaces the selection with row 3
  // instead of adding to it.
  TKInjectClick(window, TKPoint{40, rowY(3)}, kTKModCommand);  // single selection: replaces
  TKRunPending();
  EXPECT_EQ(TKListSelectedRows(list), std::vector<int32_t>{3});
  TKListAllowMultipleSelection(list, true);
  TKInjectClick(window, TKPoint{40, rowY(1)}, kTKModCommand);
  // With multiple selection on, the Command-click adds row 1 and the Shift-click extends from it
  // to row 4, giving rows 1 to 4.
  TKInjectClick(window, TKPoint{40, rowY(4)}, kTKModShift);
  TKRunPending();
  EXPECT_EQ(TKListSelectedRows(list), (std::vector<int32_t>{1, 2, 3, 4}));
  TKInjectClick(window, TKPoint{40, rowY(2)}, kTKModCommand);  // toggles off
  TKRunPending();
  EXPECT_EQ(TKListSelectedRows(list), (std::vector<int32_t>{1, 3, 4}));
  // Sorting keeps the same rows selected.
  TKListSort(list, 0, true);  // names a..e: the ids reverse
  std::vector<int32_t> ids;
  for (int32_t row : TKListSelectedRows(list)) ids.push_back(TKListRowID(list, row));
  EXPECT_EQ(ids, (std::vector<int32_t>{104, 103, 101}));
  TKListSetColumnWidth(list, 1, 90);
  EXPECT_EQ(TKListGetColumnWidth(list, 1), 90);
  // Column 5 does not exist, and its width reads back as 0.
  EXPECT_EQ(TKListGetColumnWidth(list, 5), 0);
}

}  // namespace
