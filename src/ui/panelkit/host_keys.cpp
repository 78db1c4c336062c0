#include "ui/panelkit/host_keys.h"

namespace kestrel::panelkit {

namespace {

constexpr uint32_t kNoRawKey = 0xffff;

native::Key namedKey(int16_t code) {
  switch (code) {
    case 1:
      return native::KeyBackspace;
    case 2:
      return native::KeyTab;
    case 4:
    case 19:
      return native::KeyEnter;
    case 6:
      return native::KeyEscape;
    case 7:
      return native::KeySpace;
    case 9:
      return native::KeyEnd;
    case 10:
      return native::KeyHome;
    case 11:
      return native::KeyLeft;
    case 12:
      return native::KeyUp;
    case 13:
      return native::KeyRight;
    case 14:
      return native::KeyDown;
    case 15:
      return native::KeyPageUp;
    case 16:
      return native::KeyPageDown;
    case 22:
      return native::KeyDelete;
    default:
      return native::KeyNone;
  }
}

// The character a key code stands for when the host sends none.
char32_t codeCharacter(int16_t code) {
  if (code >= 24 && code <= 33) return U'0' + (code - 24);  // numeric pad
  if (code == 35) return U'+';
  if (code == 37) return U'-';
  if (code == 38) return U'.';
  if (code >= 128 && code <= 137) return U'0' + (code - 128);
  if (code >= 145 && code <= 170) return U'a' + (code - 145);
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
  if (code == 7) {
    e.Rune = ' ';
  } else if (c >= 32 && onlyShift) {
    e.Rune = static_cast<int32_t>(c);
  } else if (c != 0 && (modifiers & HostCommand)) {
    char32_t letter = c >= 1 && c <= 26 ? U'a' + (c - 1) : c;
    if (letter >= U'A' && letter <= U'Z') letter += U'a' - U'A';
    e.RawKey = letter >= U'a' && letter <= U'z' ? static_cast<uint32_t>(letter) : kNoRawKey;
  }
  return e;
}

}  // namespace kestrel::panelkit
