/*
 * Turns one host key into a native key-down event by two separate lookups: one names the key, the
 * other supplies a character when the host sends none. HostKeyEvent then decides whether that
 * character is typed text or the letter of a shortcut.
 */
#include "ui/panelkit/host_keys.h"

#include "vst3/abi.h"

namespace kestrel::panelkit {

namespace {

constexpr uint32_t kNoRawKey = 0xffff;

// Codes outside the list give KeyNone, which the panel's entry box requires before it reads the
// raw key as a shortcut letter.
native::Key namedKey(int16_t code) {
  switch (code) {
    case vst3::KEY_BACK:
      return native::KeyBackspace;
    case vst3::KEY_TAB:
      return native::KeyTab;
    case vst3::KEY_RETURN:
    case vst3::KEY_ENTER:
      return native::KeyEnter;
    case vst3::KEY_ESCAPE:
      return native::KeyEscape;
    case vst3::KEY_SPACE:
      return native::KeySpace;
    case vst3::KEY_END:
      return native::KeyEnd;
    case vst3::KEY_HOME:
      return native::KeyHome;
    case vst3::KEY_LEFT:
      return native::KeyLeft;
    case vst3::KEY_UP:
      return native::KeyUp;
    case vst3::KEY_RIGHT:
      return native::KeyRight;
    case vst3::KEY_DOWN:
      return native::KeyDown;
    case vst3::KEY_PAGEUP:
      return native::KeyPageUp;
    case vst3::KEY_PAGEDOWN:
      return native::KeyPageDown;
    case vst3::KEY_DELETE:
      return native::KeyDelete;
    default:
      return native::KeyNone;
  }
}

// The character a key code stands for when the host sends none.
char32_t codeCharacter(int16_t code) {
  using namespace vst3;
  if (code >= KEY_NUMPAD0 && code <= KEY_NUMPAD9) return U'0' + (code - KEY_NUMPAD0);
  if (code == KEY_ADD) return U'+';
  if (code == KEY_SUBTRACT) return U'-';
  if (code == KEY_DECIMAL) return U'.';
  // Digits and capitals are VKEY_FIRST_ASCII + (c - '0'); a letter stands for its lower case.
  if (code >= VKEY_FIRST_ASCII && code <= VKEY_FIRST_ASCII + ('Z' - '0')) {
    // Code VKEY_FIRST_ASCII + 17 gives 48 + 17 = 65, 'A', and returns 'a'. The seven codes between
    // '9' and 'A' pass neither test and end as 0.
    const char32_t c = U'0' + (code - VKEY_FIRST_ASCII);
    if (c <= U'9') return c;
    if (c >= U'A') return c - U'A' + U'a';
  }
  return 0;
}

}  // namespace

native::Event HostKeyEvent(uint16_t character, int16_t code, int16_t modifiers) {
  native::Event e;
  e.Kind = native::EventKeyDown;
  e.Key = namedKey(code);
  e.RawKey = kNoRawKey;
  if (modifiers & HostShift) e.Mods |= native::ModShift;
  if (modifiers & HostAlternate) e.Mods |= native::ModAlt;
  if (modifiers & (HostCommand | HostControl)) e.Mods |= native::ModControl;

  char32_t c = character;
  if (c == 0 && code != 0) c = codeCharacter(code);
  if (c >= 0xD800 && c <= 0xDFFF) c = 0;  // half of a surrogate pair is no character

  const bool onlyShift = (e.Mods & ~native::ModShift) == 0;
  if (code == vst3::KEY_SPACE) {
    // Space gets its character whatever modifiers are down; other characters count as text with no
    // modifier but Shift.
    e.Rune = ' ';
  } else if (c >= 32 && onlyShift) {
    e.Rune = static_cast<int32_t>(c);
  } else if (c != 0 && (modifiers & HostCommand)) {
    // Control characters 1..26 become their letters again, so 3 turns into 'c'. Capitals are
    // lowered, and whatever is not a..z leaves no raw key.
    char32_t letter = c >= 1 && c <= 26 ? U'a' + (c - 1) : c;
    if (letter >= U'A' && letter <= U'Z') letter += U'a' - U'A';
    e.RawKey = letter >= U'a' && letter <= U'z' ? static_cast<uint32_t>(letter) : kNoRawKey;
  }
  return e;
}

}  // namespace kestrel::panelkit
