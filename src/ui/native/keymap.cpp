/*
 * Turns X key codes and state words into keysyms, characters, named keys and modifier bits.
 * SetKeysyms loads the table and must run before SetModifiers, which looks up the listed key codes
 * in it to learn which state bits mean Num_Lock and Mode_switch and how Lock acts. Lookup then
 * combines that with the state word, and its keysym can be passed to KeysymRune and KeyOfKeysym.
 * The remaining functions are plain conversions that keep no state.
 */
#include "ui/native/keymap.h"

namespace kestrel::native {

namespace {

constexpr uint32_t kCapsLock = 0xFFE5;
constexpr uint32_t kShiftLock = 0xFFE6;
constexpr uint32_t kNumLock = 0xFF7F;
constexpr uint32_t kModeSwitch = 0xFF7E;

bool isKeypad(uint32_t sym) {
  return sym >= 0xFF80 && sym <= 0xFFBD;
}

}  // namespace

// The reset happens before the copy, so keysyms must not point into syms.
void Keymap::SetKeysyms(uint8_t firstKeycode, int keysymsPerCode,
                        std::span<const uint32_t> keysyms) {
  *this = Keymap{};
  minKeycode = firstKeycode;
  perCode = keysymsPerCode;
  syms.assign(keysyms.begin(), keysyms.end());
}

// Only sets flags and never clears them; SetKeysyms is what resets an earlier reading.
void Keymap::SetModifiers(std::span<const uint8_t> keycodes, int perModifier) {
  for (int row = 0; row < 8; ++row) {
    for (int k = 0; k < perModifier; ++k) {
      const size_t at = static_cast<size_t>(row) * perModifier + k;
      if (at >= keycodes.size()) return;
      const uint8_t code = keycodes[at];
      if (code == 0) continue;
      for (int column = 0; column < perCode; ++column) {
        const uint32_t sym = Symbol(code, column);
        if (row == 1) {
          if (sym == kCapsLock) lockIsCaps = true;
          if (sym == kShiftLock) lockIsShift = true;
        } else if (row >= 3) {
          // Row n is state bit 1 << n: Num_Lock on row 4 (Mod2) gives 16.
          if (sym == kNumLock) numLock = static_cast<uint16_t>(1u << row);
          if (sym == kModeSwitch) modeSwitch = static_cast<uint16_t>(1u << row);
        }
      }
    }
  }
}

uint32_t Keymap::Symbol(uint8_t code, int column) const {
  if (code < minKeycode || column < 0 || column >= perCode) return 0;
  // With minKeycode 8 and perCode 7, code 40 column 1 is index 32 * 7 + 1 = 225.
  const size_t at = static_cast<size_t>(code - minKeycode) * perCode + column;
  return at < syms.size() ? syms[at] : 0;
}

uint32_t Keymap::Lookup(uint8_t code, uint16_t state) const {
  int base = 0;
  // The second group, columns 2 and 3, is used only when it has a symbol there; else the first
  // group stands in.
  if (modeSwitch != 0 && (state & modeSwitch) != 0 &&
      (Symbol(code, 2) != 0 || Symbol(code, 3) != 0)) {
    base = 2;
  }
  uint32_t k1 = Symbol(code, base);
  uint32_t k2 = Symbol(code, base + 1);
  // A lone letter stands for both cases: only 0x41 (A) in the table gives k1 0x61 and k2 0x41. A
  // symbol without case fills both.
  if (k2 == 0) {
    const auto [lower, upper] = ConvertCase(k1);
    if (lower == upper) {
      k2 = k1;
    } else {
      k1 = lower;
      k2 = upper;
    }
  }
  const bool shift = (state & kStateShift) != 0;
  const bool lock = (state & kStateLock) != 0;
  // Num_Lock swaps the sense of Shift on keypad keys: k2 by default, k1 with Shift.
  if (numLock != 0 && (state & numLock) != 0 && isKeypad(k2)) {
    return shift || (lock && lockIsShift) ? k1 : k2;
  }
  if (!shift && !lock) return k1;
  // Caps_Lock raises letters only; a digit key keeps k1, as ConvertCase returns it unchanged.
  if (!shift && lockIsCaps) return ConvertCase(k1).second;
  if (shift && lock && lockIsCaps) return ConvertCase(k2).second;
  if (shift) return k2;
  if (lockIsShift) return k2;
  return k1;
}

std::pair<uint32_t, uint32_t> ConvertCase(uint32_t sym) {
  if (sym >= 0x41 && sym <= 0x5A) return {sym + 32, sym};
  if (sym >= 0x61 && sym <= 0x7A) return {sym, sym - 32};
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the letters and have
  // no case.
  if (sym >= 0xC0 && sym <= 0xDE && sym != 0xD7) return {sym + 32, sym};
  if (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7) return {sym, sym - 32};
  if (sym >= 0x1000041 && sym <= 0x100005A) return {sym + 32, sym};
  if (sym >= 0x1000061 && sym <= 0x100007A) return {sym, sym - 32};
  return {sym, sym};
}

int32_t KeysymRune(uint32_t sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
    return static_cast<int32_t>(sym);
  // Unicode keysyms are the code point plus 0x1000000, so 0x1000416 gives 0x416.
  if (sym >= 0x1000100 && sym <= 0x110FFFF) return static_cast<int32_t>(sym - 0x1000000);
  if (sym == 0x20AC) return 0x20AC;
  if (sym == 0xFF80) return ' ';
  if (sym >= 0xFFAA && sym <= 0xFFAF) return "*+,-./"[sym - 0xFFAA];
  if (sym >= 0xFFB0 && sym <= 0xFFB9) return static_cast<int32_t>('0' + (sym - 0xFFB0));
  return 0;
}

Key KeyOfKeysym(uint32_t sym) {
  switch (sym) {
    case 0xFF51:  // Left
    case 0xFF96:  // KP_Left
      return KeyLeft;
    case 0xFF53:  // Right
    case 0xFF98:  // KP_Right
      return KeyRight;
    case 0xFF52:  // Up
    case 0xFF97:  // KP_Up
      return KeyUp;
    case 0xFF54:  // Down
    case 0xFF99:  // KP_Down
      return KeyDown;
    case 0xFF50:  // Home
    case 0xFF95:  // KP_Home
      return KeyHome;
    case 0xFF57:  // End
    case 0xFF9C:  // KP_End
      return KeyEnd;
    case 0xFF55:  // Prior
    case 0xFF9A:  // KP_Prior
      return KeyPageUp;
    case 0xFF56:  // Next
    case 0xFF9B:  // KP_Next
      return KeyPageDown;
    case 0xFF09:  // Tab
      return KeyTab;
    case 0xFE20:  // ISO_Left_Tab
      return KeyBackTab;
    case 0xFF0D:  // Return
    case 0xFF8D:  // KP_Enter
      return KeyEnter;
    case 0xFF1B:  // Escape
      return KeyEscape;
    case 0xFF08:  // BackSpace
      return KeyBackspace;
    case 0xFFFF:  // Delete
    case 0xFF9F:  // KP_Delete
      return KeyDelete;
    case 0xFF63:  // Insert
    case 0xFF9E:  // KP_Insert
      return KeyInsert;
    case 0x20:  // space
      return KeySpace;
    default:
      break;
  }
  if (sym >= 0xFFBE && sym <= 0xFFC9) return static_cast<Key>(sym - 0xFFBE + KeyF1);  // F1..F12
  return KeyNone;
}

uint8_t ModifiersOf(uint16_t state) {
  uint8_t mods = 0;
  if (state & kStateShift) mods |= ModShift;
  if (state & kStateControl) mods |= ModControl;
  if (state & kStateMod1) mods |= ModAlt;
  if (state & kStateMod4) mods |= ModSuper;
  if (state & kStateLock) mods |= ModCapsLock;
  return mods;
}

ButtonMask ButtonsOf(uint16_t state) {
  ButtonMask held = 0;
  // State 0x500 has buttons 1 and 3 held and gives bits 1 and 3, 0x0A.
  for (int b = 1; b <= 3; ++b) {
    if (state & (kStateButton1 << (b - 1))) held |= static_cast<ButtonMask>(1u << b);
  }
  return held;
}

}  // namespace kestrel::native
