// The text-entry box inside a panel: opening, editing keys, clipboard,
// commits and what reaches the host.
#include <gtest/gtest.h>

#include "fixture.h"

namespace kestrel::panelkit::testing {
namespace {

using Log = std::vector<std::string>;

class EntryTest : public PanelTest {
 protected:
  // Opens the box on the Time dial (value field around (250, 138)).
  void openTime(double v) {
    build();
    setValue(kTime, v);
    ASSERT_TRUE(press(250, 138));
    ASSERT_NE(panel->entry(), nullptr);
    takeLog();
  }
  std::string text() { return panel->entry() ? panel->entry()->utf8() : "<closed>"; }
};

TEST_F(EntryTest, OpensWithTheNumberSelected) {
  openTime(0.25);
  EXPECT_EQ(text(), "250.00");
  EXPECT_EQ(panel->entry()->anchor(), 0u);
  EXPECT_EQ(panel->entry()->caret(), 6u);
  EXPECT_TRUE(panel->Event([] {
    native::Event e;
    e.Kind = native::EventKeyDown;
    e.Key = native::KeyEnter;
    return e;
  }()));
  EXPECT_TRUE(takeLog().empty());  // unchanged text: no edit
  EXPECT_EQ(panel->entry(), nullptr);
}

TEST_F(EntryTest, TypedValueIsCommittedAsOneEdit) {
  openTime(0.25);
  type("0.5 s");
  EXPECT_EQ(text(), "0.5 s");
  EXPECT_TRUE(key(native::KeyEnter));
  EXPECT_EQ(takeLog(), (Log{"begin 2", "perform 2 0.5", "end 2"}));
  EXPECT_EQ(panel->entry(), nullptr);
}

TEST_F(EntryTest, UnparsableTextLeavesTheValueAndClosesTheBox) {
  openTime(0.25);
  type("fast");
  key(native::KeyEnter);
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(value(kTime), 0.25);
  EXPECT_EQ(panel->entry(), nullptr);
}

TEST_F(EntryTest, EscapeClosesWithoutAnEditAndFocusLossCommits) {
  openTime(0.25);
  type("7");
  EXPECT_TRUE(key(native::KeyEscape));
  EXPECT_EQ(panel->entry(), nullptr);
  EXPECT_TRUE(takeLog().empty());

  press(250, 138);
  type("7");
  native::Event out;
  out.Kind = native::EventFocusOut;
  EXPECT_FALSE(panel->Event(out));
  EXPECT_EQ(takeLog(), (Log{"begin 2", "perform 2 0.007", "end 2"}));
}

TEST_F(EntryTest, PressElsewhereOrTabCommits) {
  openTime(0.25);
  type("100");
  press(5, 5);
  EXPECT_EQ(takeLog(), (Log{"begin 2", "perform 2 0.1", "end 2"}));
  press(250, 138);
  type("200");
  EXPECT_TRUE(key(native::KeyTab));
  EXPECT_EQ(takeLog(), (Log{"begin 2", "perform 2 0.2", "end 2"}));
  EXPECT_EQ(panel->focus(), 2u);  // and the focus moved on from Time
}

TEST_F(EntryTest, ThirtyCharactersKeepTheFirst24) {
  openTime(0.25);
  type("123456789012345678901234567890");
  EXPECT_EQ(text(), "123456789012345678901234");
  key(native::KeyHome);
  type("x");  // full: nothing more goes in
  EXPECT_EQ(text(), "123456789012345678901234");
  key(native::KeyEnd, native::ModShift);  // select all of it from the start
  type("9");
  EXPECT_EQ(text(), "9");
}

TEST_F(EntryTest, PastingInsertsTheFirstLineTrimmedWithoutControlCharacters) {
  openTime(0.25);
  EXPECT_TRUE(
      paste("  \t 12\x01"
            "5 ms  \r\nsecond line\n"));
  EXPECT_EQ(text(), "125 ms");
  EXPECT_FALSE(paste("99", false));  // a failed paste
  EXPECT_EQ(text(), "125 ms");
  key(native::KeyNone, native::ModControl, 0, 'a');
  EXPECT_TRUE(paste(std::string(40, '7')));
  EXPECT_EQ(text(), std::string(24, '7'));
  key(native::KeyEscape);
  EXPECT_FALSE(paste("1"));  // no box open
}

// The first line is cut at the first line feed before it is trimmed: white
// space and a line break before the value leave an empty first line, which
// enters nothing (it replaces the opened box's selection with nothing).
TEST_F(EntryTest, PasteCutsAtTheFirstLineFeedBeforeTrimming) {
  const struct {
    const char* pasted;
    const char* text;
  } cases[] = {
      {"\n  -3 dB\n", ""},
      {"  \r\n2k", ""},
      {"\t\n\n7", ""},
      {" 2k \r\n3k", "2k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pasted);
    openTime(0.25);  // "250.00", all selected
    EXPECT_TRUE(paste(c.pasted));
    EXPECT_EQ(text(), c.text);
  }
  openTime(0.25);
  key(native::KeyEnd);  // nothing selected: an empty first line leaves the text
  EXPECT_TRUE(paste(" \n-3 dB"));
  EXPECT_EQ(text(), "250.00");
}

TEST_F(EntryTest, ClipboardKeys) {
  openTime(0.25);  // "250.00", all selected
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 0, 'c'));
  EXPECT_EQ(window.clipboard, "250.00");
  key(native::KeyEnd);
  key(native::KeyLeft, native::ModShift);
  key(native::KeyLeft, native::ModShift);
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 0, 'X'));  // upper case works too
  EXPECT_EQ(window.clipboard, "00");
  EXPECT_EQ(text(), "250.");
  window.clipboard.clear();
  key(native::KeyNone, native::ModControl, 0, 'c');  // nothing selected: nothing copied
  EXPECT_EQ(window.clipboard, "");
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 0, 'v'));
  EXPECT_EQ(window.pasteRequests, 1);
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 0, 'a'));
  EXPECT_EQ(panel->entry()->selectionEnd() - panel->entry()->selectionStart(), 4u);
  // Control with another letter types nothing; AltGr (Control + Alt) types.
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 'q', 'q'));
  EXPECT_EQ(text(), "250.");
  EXPECT_TRUE(key(native::KeyNone, native::ModControl | native::ModAlt, '@', 'q'));
  EXPECT_EQ(text(), "@");
  EXPECT_TRUE(key(native::KeyNone, native::ModSuper, '#', '#'));
  EXPECT_EQ(text(), "@");
}

TEST_F(EntryTest, CaretMovesAndErases) {
  openTime(0.25);
  type("abc");
  key(native::KeyLeft);
  EXPECT_TRUE(key(native::KeyBackspace));
  EXPECT_EQ(text(), "ac");
  EXPECT_TRUE(key(native::KeyDelete));
  EXPECT_EQ(text(), "a");
  key(native::KeyDelete);  // at the end: nothing after the caret
  EXPECT_EQ(text(), "a");
  key(native::KeyHome);
  key(native::KeyBackspace);  // at the start
  EXPECT_EQ(text(), "a");
  key(native::KeyRight, native::ModShift);
  key(native::KeyRight, native::ModShift);  // kept within the text
  EXPECT_EQ(panel->entry()->caret(), 1u);
  EXPECT_EQ(panel->entry()->anchor(), 0u);
  key(native::KeyBackspace);
  EXPECT_EQ(text(), "");
}

// The box is centred in the value field (x 218 to 282 for the Time dial);
// the fake font makes every code point 6 units wide at size 12.
TEST_F(EntryTest, PressInTheBoxPlacesTheCaretAndDoublePressSelectsAll) {
  openTime(0.25);  // "250.00": 36 units, offsets 232 + 6i
  EXPECT_DOUBLE_EQ(panel->EntryOffset(0), 232);
  EXPECT_DOUBLE_EQ(panel->EntryOffset(6), 268);
  advance(1000);
  struct Case {
    double x;
    size_t caret;
  } cases[] = {{220, 0}, {237.9, 1}, {235, 0} /* a tie keeps the lower */, {250, 3}, {281, 6}};
  for (const auto& c : cases) {
    press(c.x, 138);
    EXPECT_EQ(panel->entry()->caret(), c.caret) << c.x;
    EXPECT_EQ(panel->entry()->anchor(), c.caret) << c.x;
    advance(1000);
  }
  press(250, 138);
  advance(100);
  press(250, 138);
  EXPECT_EQ(panel->entry()->anchor(), 0u);
  EXPECT_EQ(panel->entry()->caret(), 6u);
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(EntryTest, WheelAndArrowKeysDoNotTouchTheValueWhileTyping) {
  openTime(0.25);
  EXPECT_TRUE(wheel(250, 100, 1));
  EXPECT_EQ(value(kTime), 0.25);
  EXPECT_TRUE(key(native::KeyUp));
  EXPECT_EQ(value(kTime), 0.25);
  EXPECT_TRUE(key(native::KeyNone, native::ModControl, 0, 'z'));  // taken by the box
}

TEST_F(EntryTest, TheBoxIsPaintedOverTheSkin) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    openTime(0.25);
    key(native::KeyEnd);
    key(native::KeyLeft, native::ModShift);  // select the last "0"
    painter::ImageBuffer frame(static_cast<int>(800 * scale), static_cast<int>(200 * scale));
    fonts->drawn.clear();
    panel->Paint(frame.view(), scale);
    auto at = [&](double x, double y) {
      return frame.view().at(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    // Field (218, 128) to (282, 148): accent frame, body inside, skin outside.
    EXPECT_EQ(at(218.2, 138), (painter::Rgba{242, 169, 59, 255}));
    EXPECT_EQ(at(222, 131), (painter::Rgba{50, 50, 54, 255}));
    EXPECT_EQ(at(216, 138), (painter::Rgba{10, 20, 30, 255}));
    // The selection (offsets 262 to 268) and the caret at 262.
    EXPECT_EQ(at(265, 138), (painter::Rgba{136, 104, 56, 255}));
    EXPECT_EQ(at(262.2, 138), (painter::Rgba{243, 241, 236, 255}));
    ASSERT_EQ(fonts->drawn.size(), 1u);
    EXPECT_EQ(fonts->drawn[0].text, "250.00");
    EXPECT_TRUE(fonts->drawn[0].bold);
    EXPECT_EQ(fonts->drawn[0].size, 12);
    EXPECT_DOUBLE_EQ(fonts->drawn[0].x, 232);
    EXPECT_DOUBLE_EQ(fonts->drawn[0].y, 142.5);
  }
}

}  // namespace
}  // namespace kestrel::panelkit::testing
