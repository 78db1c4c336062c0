/*
 * Runs a table of host key presses, each a character, a key code and modifier bits, through
 * HostKeyEvent and compares kind, key, modifiers, rune and raw key of the resulting event. The
 * rows cover plain characters, codes for named and numeric pad keys, shortcuts, and input that
 * yields no key or character at all.
 */
#include "ui/panelkit/host_keys.h"

#include <gtest/gtest.h>

namespace kestrel::panelkit {
namespace {

TEST(HostKeys, BecomeKeyDownEvents) {
  struct Case {
    const char* name;
    // These three are the input: a row gives a character or a code and sets the other to 0.
    uint16_t character;
    int16_t code, modifiers;
    native::Key key;
    // Both HostCommand and HostControl are expected as ModControl; the raw key tells them apart.
    uint8_t mods;
    // Letters and digits lose their rune under Command, Control or Alt, but the space key keeps '
    // ' even with Command.
    int32_t rune;
    // Names the letter of a Command shortcut in lower case, whether the host sent 'c', 'V' or the
    // control character 3 for c. The other rows expect 0xffff, Command with a digit included.
    uint32_t raw;
  } cases[] = {
      {"plain letter", 'a', 0, 0, native::KeyNone, 0, 'a', 0xffff},
      {"shifted letter", 'A', 0, HostShift, native::KeyNone, native::ModShift, 'A', 0xffff},
      {"back", 0, 1, 0, native::KeyBackspace, 0, 0, 0xffff},
      {"tab", 0, 2, 0, native::KeyTab, 0, 0, 0xffff},
      {"return", 0, 4, 0, native::KeyEnter, 0, 0, 0xffff},
      {"enter", 0, 19, 0, native::KeyEnter, 0, 0, 0xffff},
      {"escape", 0, 6, 0, native::KeyEscape, 0, 0, 0xffff},
      {"space", 0, 7, 0, native::KeySpace, 0, ' ', 0xffff},
      {"space with Command", 0, 7, HostCommand, native::KeySpace, native::ModControl, ' ', 0xffff},
      {"end, home", 0, 9, 0, native::KeyEnd, 0, 0, 0xffff},
      {"arrows", 0, 12, 0, native::KeyUp, 0, 0, 0xffff},
      {"page down", 0, 16, 0, native::KeyPageDown, 0, 0, 0xffff},
      {"delete", 0, 22, 0, native::KeyDelete, 0, 0, 0xffff},
      {"numeric pad 7", 0, 31, 0, native::KeyNone, 0, '7', 0xffff},
      {"numeric pad decimal", 0, 38, 0, native::KeyNone, 0, '.', 0xffff},
      {"numeric pad minus", 0, 37, 0, native::KeyNone, 0, '-', 0xffff},
      {"digit code", 0, 130, 0, native::KeyNone, 0, '2', 0xffff},
      {"letter code", 0, 147, 0, native::KeyNone, 0, 'c', 0xffff},
      {"Command c copies", 'c', 0, HostCommand, native::KeyNone, native::ModControl, 0, 'c'},
      {"Command with a control character", 3, 0, HostCommand, native::KeyNone, native::ModControl,
       0, 'c'},
      {"Command V upper case", 'V', 0, HostCommand | HostShift, native::KeyNone,
       native::ModControl | native::ModShift, 0, 'v'},
      {"Control bit only", 'c', 0, HostControl, native::KeyNone, native::ModControl, 0, 0xffff},
      {"Alt gives no character", 'x', 0, HostAlternate, native::KeyNone, native::ModAlt, 0, 0xffff},
      {"Command digit", '1', 0, HostCommand, native::KeyNone, native::ModControl, 0, 0xffff},
      {"lone surrogate", 0xD800, 0, 0, native::KeyNone, 0, 0, 0xffff},
      {"unknown code", 0, 99, 0, native::KeyNone, 0, 0, 0xffff},
  };
  for (const auto& c : cases) {
    // Puts the row's name into a failure message, since the checks below are shared by all rows.
    SCOPED_TRACE(c.name);
    native::Event e = HostKeyEvent(c.character, c.code, c.modifiers);
    EXPECT_EQ(e.Kind, native::EventKeyDown);
    EXPECT_EQ(e.Key, c.key);
    EXPECT_EQ(e.Mods, c.mods);
    EXPECT_EQ(e.Rune, c.rune);
    EXPECT_EQ(e.RawKey, c.raw);
  }
}

}  // namespace
}  // namespace kestrel::panelkit
