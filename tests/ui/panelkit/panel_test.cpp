/*
 * Sends pointer, wheel and key events to a panel of five controls and checks what comes out: the
 * edit log, parameter values, focus, repaint requests and the states handed to the skin. Hooks are
 * set on layout before build(), starting values after it. An edit through the host is a gesture of
 * one begin, any performs and one end, so comparing a whole log also catches a gesture left open
 * or an edit sent twice. Time moves only through advance(), which makes the gap between two
 * presses exact.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace kestrel::panelkit::testing {
namespace {

using Log = std::vector<std::string>;

// An unknown id is reported with the layout's title, since there is no parameter to name; a
// half-set pair of hooks is reported with the parameter's title.
TEST_F(PanelTest, ConstructionErrorsNameTheLayoutOrTheParameter) {
  auto identity = [](double v) { return v; };
  Dial unknown = dial(99, 0), placeOnly = dial(kFreq, 0), atOnly = dial(kTime, 0);
  placeOnly.Place = identity;
  atOnly.At = identity;
  struct Case {
    const char* name;
    Control control;
    const char* message;
  } cases[] = {
      {"unknown id", unknown, "panelkit: \"Test Panel\" has no parameter 99"},
      {"Place alone", placeOnly, "panelkit: the dial of \"Frequency\" needs both Place and At"},
      {"At alone", atOnly, "panelkit: the dial of \"Time\" needs both Place and At"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, so each case adds its one bad control to a valid layout.
    Layout l = layout;
    l.Controls.push_back(c.control);
    auto made = Panel::New(&params, source, l);
    ASSERT_TRUE(made.err);
    EXPECT_EQ(made.err.Message(), c.message);
  }
}

// The full range is 200 units of vertical travel, so 40 units add 0.2 to the starting 0.2. The
// last move would pass 1 by far and is clamped.
TEST_F(PanelTest, DragUpRaisesTheValueThroughOneEditGesture) {
  build();
  setValue(kFreq, 0.2);
  EXPECT_TRUE(press(100, 100));
  EXPECT_TRUE(window.captured);
  EXPECT_EQ(window.focusRequests, 1);
  EXPECT_TRUE(move(100, 60));    // 40 units up: +0.2
  EXPECT_TRUE(move(130, 60));    // horizontal only: nothing
  EXPECT_TRUE(move(130, -400));  // far up: clamps at 1
  EXPECT_TRUE(release(130, -400));
  EXPECT_FALSE(window.captured);
  // The sideways move was used but left the value at 0.4, so it adds no second perform.
  EXPECT_EQ(takeLog(), (Log{"begin 1", "perform 1 0.4", "perform 1 1", "end 1"}));
  EXPECT_FALSE(move(100, 100));  // nothing held: not used
  EXPECT_FALSE(release(100, 100));
}

// Shift makes the drag ten times finer: 200 units, the full range without it, give 0.1.
TEST_F(PanelTest, ShiftDragOf200UnitsMovesATenth) {
  build();
  setValue(kTime, 0.5);
  press(250, 100);
  move(250, -100, native::ModShift);
  release(250, -100);
  EXPECT_NEAR(value(kTime), 0.6, 1e-12);
  EXPECT_EQ(takeLog().size(), 3u);
}

// Travel has to add up across moves even while the value stays put. The second move alone is 20
// units, or 0.1, which is still nearest to step 0; only the 30 units since the press reach step 1.
TEST_F(PanelTest, SteppedDialMovesOnlyWhenTheStepChanges) {
  build();
  press(400, 100);
  move(400, 90);  // 0.05 of travel: still step 0
  move(400, 70);  // 0.15: step 1 of 4 (0.25) is nearer than 0
  release(400, 70);
  EXPECT_EQ(takeLog(), (Log{"begin 3", "perform 3 0.25", "end 3"}));
}

// A refused capture must still close the gesture, or the host would wait for an end. The move that
// follows finds nothing held and performs nothing.
TEST_F(PanelTest, FailedCaptureEndsTheGesture) {
  build();
  window.canCapture = false;
  press(100, 100);
  move(100, 50);
  EXPECT_EQ(takeLog(), (Log{"begin 1", "end 1"}));
}

// Both limits are inclusive: 400 ms and 4 units still make a double press. A click count of 2 from
// the window resets even after 5000 ms.
TEST_F(PanelTest, DoublePressOnAKnobResetsToTheDefault) {
  struct Case {
    const char* name;
    int gapMs;
    double dx;
    int clicks;
    bool resets;
  } cases[] = {
      {"quick and close", 300, 3, 1, true},
      {"at 400 ms and 4 units", 400, 4, 1, true},
      {"too late", 401, 0, 1, false},
      {"too far", 100, 4.5, 1, false},
      {"the window counted two clicks", 5000, 3, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new panel has no earlier press to pair with, but the parameter keeps its value from the
    // previous case, so that is set again.
    build();
    setValue(kFreq, 0.9);
    press(100, 100);
    release(100, 100);
    // Drops the begin and end of the first press, leaving the second press alone to be checked.
    takeLog();
    advance(c.gapMs);
    press(100 + c.dx, 100, c.clicks);
    release(100 + c.dx, 100);
    if (c.resets) {
      EXPECT_EQ(takeLog(), (Log{"begin 1", "perform 1 0.05", "end 1"}));
    } else {
      EXPECT_EQ(takeLog(), (Log{"begin 1", "end 1"}));  // a second drag without movement
    }
    advance(1000);
  }
}

// The second press resets and uses up the pair. The third comes just 50 ms later, yet it opens a
// plain gesture instead of resetting again.
TEST_F(PanelTest, AThirdQuickPressStartsAfresh) {
  build();
  setValue(kFreq, 0.9);
  for (int i = 0; i < 3; ++i) {
    press(100, 100);
    release(100, 100);
    advance(50);
  }
  EXPECT_EQ(takeLog(),
            (Log{"begin 1", "end 1", "begin 1", "perform 1 0.05", "end 1", "begin 1", "end 1"}));
}

// A press on a switch sends its whole gesture at once, so the release has nothing left to end.
TEST_F(PanelTest, EachPressOnTheSwitchTogglesIt) {
  build();
  press(550, 100);
  advance(100);
  press(550, 100);  // a double press toggles again
  EXPECT_EQ(takeLog(), (Log{"begin 4", "perform 4 1", "end 4", "begin 4", "perform 4 0", "end 4"}));
  EXPECT_TRUE(release(550, 100) == false);  // nothing is held by a switch
}

TEST_F(PanelTest, PressOnNothingClearsTheFocusBeforeTheBackground) {
  // Starts at 7, which is no control's index. Finding nullopt later shows both that the hook ran
  // and that the focus was already cleared by then.
  std::optional<size_t> focusSeen = 7;
  layout.BackgroundPress = [&](double x, double y) {
    focusSeen = panel->focus();
    return x == 5 && y == 5;
  };
  build();
  press(100, 100);
  release(100, 100);
  ASSERT_EQ(panel->focus(), 0u);
  EXPECT_TRUE(press(5, 5));
  EXPECT_EQ(focusSeen, std::nullopt);
  // The hook's answer becomes the result of the press: it accepts (5, 5) and refuses this point.
  EXPECT_FALSE(press(6, 5));
  layout.BackgroundPress = nullptr;
  build();
  EXPECT_FALSE(press(5, 5));
}

TEST_F(PanelTest, DisabledControlsAreNotHitAndOtherButtonsAreNotUsed) {
  bool enabled = false;
  // The hook is asked again at each press: flipping enabled below takes effect without another
  // build().
  std::get<Dial>(layout.Controls[1]).common.Enabled = [&] { return enabled; };
  build();
  EXPECT_FALSE(press(700, 100));  // read-only parameter: nothing hit
  EXPECT_FALSE(press(250, 100));  // Enabled hook says no
  enabled = true;
  EXPECT_TRUE(press(250, 100));
  // Lets go first, so that the right button is refused for being the wrong button and not because
  // a knob is held.
  release(250, 100);
  auto right = pointer(native::EventPress, 100, 100);
  right.Button = native::ButtonRight;
  EXPECT_FALSE(panel->Event(right));
}

// One notch is 0.01 of the range and 0.001 with Shift. Sideways movement counts with the opposite
// sign, so dx = 1 lowers the value.
TEST_F(PanelTest, WheelNotches) {
  build();
  setValue(kFreq, 0.5);
  EXPECT_TRUE(wheel(100, 100, 1));
  EXPECT_NEAR(value(kFreq), 0.51, 1e-12);
  EXPECT_TRUE(wheel(100, 100, -1, 0, native::ModShift));  // fine: a tenth
  EXPECT_NEAR(value(kFreq), 0.509, 1e-12);
  EXPECT_TRUE(wheel(100, 100, 0, 1, native::ModShift));  // horizontal with Shift, negated
  EXPECT_NEAR(value(kFreq), 0.508, 1e-12);
  EXPECT_FALSE(wheel(5, 5, 1));      // nothing under the pointer
  EXPECT_FALSE(wheel(550, 100, 1));  // a switch does not turn
  EXPECT_EQ(value(kClip), 0);
}

// Part notches are used and remembered but send no edit. 0.5 + 0.5 makes one step to 0.25 with
// nothing left over, and each whole step is a gesture of its own.
TEST_F(PanelTest, TwoHalfNotchesMoveASteppedDialExactlyOneStep) {
  build();
  EXPECT_TRUE(wheel(400, 100, 0.5));
  EXPECT_EQ(value(kMode), 0);
  EXPECT_TRUE(wheel(400, 100, 0.5));
  EXPECT_EQ(value(kMode), 0.25);
  EXPECT_TRUE(wheel(400, 100, -0.75));
  EXPECT_TRUE(wheel(400, 100, -0.75));  // -1.5 in all: one step down, -0.5 kept
  EXPECT_EQ(value(kMode), 0);
  EXPECT_EQ(takeLog(),
            (Log{"begin 3", "perform 3 0.25", "end 3", "begin 3", "perform 3 0", "end 3"}));
}

// Arrows move a smooth dial by 0.01, by 0.001 with Shift, and the page keys by 0.1. On a stepped
// dial an arrow or a page key moves one step, 0.25 here, and Shift makes no difference.
TEST_F(PanelTest, KeysTurnTheFocusedDial) {
  struct Case {
    const char* name;
    uint32_t id;
    native::Key key;
    uint8_t mods;
    double start, expected;
  } cases[] = {
      {"Up", kFreq, native::KeyUp, 0, 0.5, 0.51},
      {"Left", kFreq, native::KeyLeft, 0, 0.5, 0.49},
      {"Shift Right is fine", kFreq, native::KeyRight, native::ModShift, 0.5, 0.501},
      {"Page Up", kFreq, native::KeyPageUp, 0, 0.5, 0.6},
      {"Page Down", kFreq, native::KeyPageDown, 0, 0.5, 0.4},
      {"Home", kFreq, native::KeyHome, 0, 0.5, 0},
      {"End", kFreq, native::KeyEnd, 0, 0.5, 1},
      {"stepped Down", kMode, native::KeyDown, native::ModShift, 0.5, 0.25},
      {"stepped Page Up is one step", kMode, native::KeyPageUp, 0, 0.5, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    setValue(c.id, c.start);
    // A press gives the dial its focus; the gesture it logs is discarded before the key is sent.
    press(c.id == kFreq ? 100 : 400, 100);
    release(c.id == kFreq ? 100 : 400, 100);
    takeLog();
    EXPECT_TRUE(key(c.key, c.mods));
    EXPECT_NEAR(value(c.id), c.expected, 1e-12);
    EXPECT_EQ(takeLog().size(), 3u);
    advance(1000);
  }
}

TEST_F(PanelTest, ShortcutsAndStrayKeysAreLeftToTheHost) {
  build();
  EXPECT_FALSE(key(native::KeyUp));  // no focus yet
  press(100, 100);
  release(100, 100);
  takeLog();
  for (uint8_t mods : {native::ModControl, native::ModAlt, native::ModSuper}) {
    EXPECT_FALSE(key(native::KeyUp, mods));
    EXPECT_FALSE(key(native::KeyTab, mods));
  }
  EXPECT_FALSE(key(native::KeyF1));
  EXPECT_FALSE(key(native::KeyNone, 0, 'q', 'q'));
  EXPECT_FALSE(key(native::KeySpace, 0, ' '));  // the dial has a value field
  EXPECT_TRUE(takeLog().empty());
  // While a knob is held no key is used.
  advance(1000);
  // The 1000 ms pause is past the double press limit, so this press starts a drag instead of a
  // reset.
  press(100, 100);
  EXPECT_FALSE(key(native::KeyUp));
}

TEST_F(PanelTest, TabTraversalSkipsDisabledControls) {
  build();
  std::vector<std::optional<size_t>> seen;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(key(native::KeyTab));
    seen.push_back(panel->focus());
  }
  // The read-only dial (index 4) is skipped; the order wraps around.
  EXPECT_EQ(seen, (std::vector<std::optional<size_t>>{0, 1, 2, 3, 0}));
  // Going back from index 0 wraps to the end and passes over the disabled dial at 4, landing on 3.
  EXPECT_TRUE(key(native::KeyBackTab));
  EXPECT_EQ(panel->focus(), 3u);
  EXPECT_TRUE(key(native::KeyTab, native::ModShift));  // Shift-Tab goes back too
  EXPECT_EQ(panel->focus(), 2u);
}

TEST_F(PanelTest, BackTabWithoutFocusStartsAtTheLastEnabledControl) {
  build();
  EXPECT_TRUE(key(native::KeyBackTab));
  // Index 4 is the read-only dial, which leaves the switch at 3 as the last stop.
  EXPECT_EQ(panel->focus(), 3u);
}

// The way the focus arrived matters: Space toggles the switch after Tab, but is refused once a
// pointer press has focused it.
TEST_F(PanelTest, SpaceAndEnterActivateATabbedSwitch) {
  build();
  for (int i = 0; i < 4; ++i) key(native::KeyTab);
  ASSERT_EQ(panel->focus(), 3u);
  EXPECT_TRUE(key(native::KeySpace, 0, ' '));
  EXPECT_EQ(value(kClip), 1);
  EXPECT_TRUE(key(native::KeyEnter));
  EXPECT_EQ(value(kClip), 0);
  EXPECT_TRUE(key(native::KeyNone, 0, ' '));  // a space character: used, no effect
  EXPECT_EQ(value(kClip), 0);
  EXPECT_FALSE(key(native::KeyHome));  // not on a switch
  EXPECT_FALSE(key(native::KeyUp));
  press(550, 100);  // focus by pointer: Space is no longer the switch's
  EXPECT_FALSE(key(native::KeySpace, 0, ' '));
}

TEST_F(PanelTest, RepaintOnlyWhenALookChanged) {
  build();
  painter::ImageBuffer frame(800, 200);
  // Clears whatever building and attaching requested, so the count below belongs to Tick alone.
  window.invalidations = 0;
  panel->Tick();
  EXPECT_EQ(window.invalidations, 1);  // attached: nothing painted yet
  panel->Paint(frame.view(), 1);
  window.invalidations = 0;
  panel->Tick();
  EXPECT_EQ(window.invalidations, 0);
  setValue(kTime, 0.75);  // host automation
  panel->Tick();
  EXPECT_EQ(window.invalidations, 1);
  panel->Paint(frame.view(), 1);
  panel->Tick();
  // The second Paint took in the new Time value, so this Tick finds nothing changed and the count
  // stays at 1.
  EXPECT_EQ(window.invalidations, 1);
  skin->wantsTick = true;
  panel->Tick();
  EXPECT_EQ(window.invalidations, 2);
  skin->wantsTick = false;
  std::get<Dial>(layout.Controls[0]).common.Value = [](double) { return NAN; };
  build();
  panel->Paint(frame.view(), 1);
  window.invalidations = 0;
  panel->Tick();
  EXPECT_EQ(window.invalidations, 1);  // NaN never equals what was painted
  panel->Detach();
  panel->Tick();
  // The NaN value would call for a repaint at any Tick, so an unchanged count shows that a
  // detached panel leaves the window alone.
  EXPECT_EQ(window.invalidations, 1);
}

TEST_F(PanelTest, TheSkinGetsOneStatePerControl) {
  build();
  setValue(kTime, 0.25);
  press(250, 100);
  release(250, 100);
  key(native::KeyEnter);  // opens the box on Time
  painter::ImageBuffer frame(800, 200);
  panel->Paint(frame.view(), 1);
  ASSERT_EQ(skin->states.size(), 5u);
  const State& time = skin->states[1];
  EXPECT_EQ(time.ID, kTime);
  EXPECT_EQ(time.Value, 0.25);
  EXPECT_EQ(time.Text, "250.00 ms");
  EXPECT_TRUE(time.Focused);
  EXPECT_TRUE(time.Typing);
  EXPECT_EQ(skin->states[3].Text, "Off");
  EXPECT_TRUE(skin->states[4].Disabled);
  EXPECT_FALSE(skin->states[0].Focused || skin->states[0].Typing);
}

// A control with an Edit hook edits through it alone; its Value hook is what
// the control shows, moves and hands to the skin.
TEST_F(PanelTest, EditAndValueHooksReplaceTheHostProtocol) {
  std::vector<double> edits;
  Common& c = std::get<Dial>(layout.Controls[0]).common;
  c.Value = [](double v) { return 1 - v; };  // shown upside down
  // Only notes the value and leaves the parameter at 0.75, so the control goes on showing 0.25
  // after an edit.
  c.Edit = [&](double v) { edits.push_back(v); };
  build();
  setValue(kFreq, 0.75);  // shown as 0.25
  press(100, 100);
  move(100, 80);  // +0.1 of travel
  release(100, 80);
  EXPECT_TRUE(wheel(100, 100, 1));
  ASSERT_EQ(edits.size(), 2u);
  // The 20 units of drag add 0.1 to the shown 0.25. Edit receives the value as shown, not turned
  // back through the Value hook.
  EXPECT_NEAR(edits[0], 0.35, 1e-12);
  // The wheel starts from 0.25 again, not from 0.35, because the drag never reached the parameter.
  EXPECT_NEAR(edits[1], 0.26, 1e-12);
  EXPECT_TRUE(takeLog().empty());
  painter::ImageBuffer frame(800, 200);
  panel->Paint(frame.view(), 1);
  EXPECT_EQ(skin->states[0].Value, 0.25);
}

TEST_F(PanelTest, DetachEndsTheGestureAndDropsTheBox) {
  build();
  press(100, 100);
  move(100, 90);
  panel->Detach();
  // The drag starts at the default 0.05 and 10 units add 0.05. Detach itself supplies the end, as
  // no release came.
  EXPECT_EQ(takeLog(), (Log{"begin 1", "perform 1 0.1", "end 1"}));
  EXPECT_FALSE(panel->Event(pointer(native::EventMove, 100, 50)));
  panel->Attach(&window);
  press(250, 138);  // opens the box
  type("9");
  panel->Detach();
  // The typed "9" is thrown away with the box and not committed, so the host hears of no edit.
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(panel->entry(), nullptr);
  EXPECT_EQ(panel->focus(), std::nullopt);
}

// The event ends the gesture, clears the focus and gives up the capture, yet is reported as not
// used. Nothing moved, so the log holds no perform.
TEST_F(PanelTest, LosingTheFocusEndsTheDrag) {
  build();
  press(100, 100);
  native::Event out;
  out.Kind = native::EventFocusOut;
  EXPECT_FALSE(panel->Event(out));
  EXPECT_EQ(takeLog(), (Log{"begin 1", "end 1"}));
  EXPECT_EQ(panel->focus(), std::nullopt);
  EXPECT_FALSE(window.captured);
}

}  // namespace
}  // namespace kestrel::panelkit::testing
