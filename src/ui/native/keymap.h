// The X keyboard mapping as the core protocol interprets it: keysyms per key code, the
// modifiers that carry Num_Lock, Mode_switch, Caps_Lock and Shift_Lock, and the lookup of a
// key code and state word to a keysym, its named key and its character.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "ui/native/event.h"

namespace kestrel::native {

// X state word bits.
inline constexpr uint16_t kStateShift = 1;
inline constexpr uint16_t kStateLock = 2;
inline constexpr uint16_t kStateControl = 4;
inline constexpr uint16_t kStateMod1 = 8;
inline constexpr uint16_t kStateMod4 = 64;
inline constexpr uint16_t kStateButton1 = 256;

struct Keymap {
  uint8_t minKeycode = 0;
  int perCode = 0;             // keysyms per key code
  std::vector<uint32_t> syms;  // perCode per key code, from minKeycode
  uint16_t numLock = 0;        // state bit of the modifier that carries Num_Lock, 0 for none
  uint16_t modeSwitch = 0;     // likewise for Mode_switch
  bool lockIsCaps = false;     // Lock carries Caps_Lock
  bool lockIsShift = false;    // Lock carries Shift_Lock

  // Replaces the keysym table (GetKeyboardMapping) and forgets the modifier interpretation.
  void SetKeysyms(uint8_t firstKeycode, int keysymsPerCode, std::span<const uint32_t> keysyms);
  // Reads the modifier interpretation from a modifier map (GetModifierMapping): eight rows
  // (Shift, Lock, Control, Mod1 .. Mod5) of `perModifier` key codes each, 0 for none.
  void SetModifiers(std::span<const uint8_t> keycodes, int perModifier);

  // The keysym at a key code and column, 0 outside the table.
  uint32_t Symbol(uint8_t code, int column) const;
  // The keysym a key code produces under an X state word.
  uint32_t Lookup(uint8_t code, uint16_t state) const;
};

// (lower, upper) case pair of a keysym; (sym, sym) for keysyms without case.
std::pair<uint32_t, uint32_t> ConvertCase(uint32_t sym);
// The character a keysym types, 0 for none.
int32_t KeysymRune(uint32_t sym);
// The named key of a keysym, KeyNone for the others.
Key KeyOfKeysym(uint32_t sym);
// Event::Mods of an X state word.
uint8_t ModifiersOf(uint16_t state);
// Event::Buttons of an X state word (buttons 1 to 3).
ButtonMask ButtonsOf(uint16_t state);

}  // namespace kestrel::native
