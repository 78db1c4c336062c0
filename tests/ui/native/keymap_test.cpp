/*
 * Checks how a key code and an X state word become a keysym, and how a keysym becomes a case pair,
 * a character or a named key. The map tests share a small hand-built key table and modifier map,
 * so they need no X server. The remaining tests pass single keysyms or state words to free
 * functions.
 */
#include "ui/native/keymap.h"

#include <gtest/gtest.h>

namespace kestrel::native {
namespace {

constexpr uint16_t kShift = kStateShift, kLock = kStateLock, kMod2 = 16, kMod5 = 128;

// Key codes 10 .. 16 with four keysyms each, and Caps_Lock, Num_Lock and Mode_switch keys
// on the modifiers a usual server puts them on.
Keymap testKeymap(uint32_t lockKeysym = 0xFFE5) {
  // Code c starts at index (c - 10) * 4, so code 13 starts at 12. Columns 0 and 1 are group 1
  // without and with Shift, columns 2 and 3 are group 2, and 0 means no keysym.
  const uint32_t syms[] = {
      0x61,       0,      0,      0,  // 10: a (no second keysym)
      0x31,       0x21,   0,      0,  // 11: 1 !
      0xFF9C,     0xFFB1, 0,      0,  // 12: KP_End KP_1
      0x65,       0x45,   0x20AC, 0,  // 13: e E, EuroSign in group 2
      0x61,       0x41,   0,      0,  // 14: a A
      lockKeysym, 0,      0,      0,  // 15: Caps_Lock or Shift_Lock
      0xFF7F,     0,      0,      0,  // 16: Num_Lock
      0xFF7E,     0,      0,      0,  // 17: Mode_switch
  };
  Keymap k;
  k.SetKeysyms(10, 4, syms);
  // Eight modifiers with two key codes each, 0 marking an empty slot. Row n belongs to state bit 1
  // << n, so row 4 puts key 16 on bit 16, which is kMod2.
  uint8_t mods[8 * 2] = {};
  mods[1 * 2] = 15;  // Lock
  mods[4 * 2] = 16;  // Mod2
  mods[7 * 2] = 17;  // Mod5
  k.SetModifiers(mods, 2);
  return k;
}

TEST(Keymap, ModifierMapIsInterpreted) {
  const Keymap caps = testKeymap();
  EXPECT_TRUE(caps.lockIsCaps);
  EXPECT_FALSE(caps.lockIsShift);
  EXPECT_EQ(caps.numLock, kMod2);
  EXPECT_EQ(caps.modeSwitch, kMod5);
  // The Lock bit is the same in both maps; only the keysym on key 15 decides what it means.
  const Keymap shiftLock = testKeymap(0xFFE6);
  EXPECT_FALSE(shiftLock.lockIsCaps);
  EXPECT_TRUE(shiftLock.lockIsShift);
}

TEST(Keymap, LookupFollowsTheCoreProtocolRules) {
  const Keymap caps = testKeymap();
  const Keymap shiftLock = testKeymap(0xFFE6);
  struct Case {
    const char* name;
    const Keymap& map;
    uint8_t code;
    uint16_t state;
    uint32_t sym;
  };
  // Key 10 has no second keysym, so Shift has to derive 0x41 from 0x61. Shift does not cancel Caps
  // Lock on key 14, but Shift or Shift Lock does cancel Num Lock on key 12.
  const Case cases[] = {
      {"a", caps, 10, 0, 0x61},
      {"Shift+a (case pair)", caps, 10, kShift, 0x41},
      {"Caps Lock a", caps, 10, kLock, 0x41},
      {"Caps Lock + Shift a: upper of K2", caps, 14, kShift | kLock, 0x41},
      {"Caps Lock 1: no case", caps, 11, kLock, 0x31},
      {"Caps Lock + Shift 1", caps, 11, kShift | kLock, 0x21},
      {"Shift Lock 1", shiftLock, 11, kLock, 0x21},
      {"Num Lock KP_1", caps, 12, kMod2, 0xFFB1},
      {"Num Lock + Shift: first keysym", caps, 12, kMod2 | kShift, 0xFF9C},
      {"Num Lock + Shift Lock: first keysym", shiftLock, 12, kMod2 | kLock, 0xFF9C},
      {"no Num Lock", caps, 12, 0, 0xFF9C},
      {"Mode_switch group 2", caps, 13, kMod5, 0x20AC},
      {"Mode_switch on a key without group 2", caps, 11, kMod5, 0x31},
      {"below the first key code", caps, 9, 0, 0},
      {"past the table", caps, 200, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.map.Lookup(c.code, c.state), c.sym) << c.name;
  }
}

TEST(Keymap, CasePairs) {
  // Expected pairs are (lower, upper). 0xD7 and 0xF7 sit among the Latin-1 letters but have no
  // case, so both halves are the keysym itself.
  const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> cases[] = {
      {0x41, {0x61, 0x41}},
      {0x7A, {0x7A, 0x5A}},
      {0xC0, {0xE0, 0xC0}},
      {0xD7, {0xD7, 0xD7}},
      {0xFE, {0xFE, 0xDE}},
      {0xF7, {0xF7, 0xF7}},
      {0x1000041, {0x1000061, 0x1000041}},
      {0x100007A, {0x100007A, 0x100005A}},
      {0x10000E9, {0x10000E9, 0x10000E9}},
      {0x31, {0x31, 0x31}},
  };
  for (const auto& [sym, pair] : cases) EXPECT_EQ(ConvertCase(sym), pair) << std::hex << sym;
}

TEST(Keymap, CharactersAndNamedKeys) {
  // A Unicode keysym is 0x1000000 plus the code point, so 0x1000100 gives 0x100 while plain 0x100
  // gives none.
  const std::pair<uint32_t, int32_t> runes[] = {
      {0x20, ' '},      {0x7E, '~'},   {0x7F, 0},          {0xA0, 0xA0},
      {0xFF, 0xFF},     {0x100, 0},    {0x1000100, 0x100}, {0x110FFFF, 0x10FFFF},
      {0x20AC, 0x20AC}, {0xFF80, ' '}, {0xFFAA, '*'},      {0xFFAF, '/'},
      {0xFFB0, '0'},    {0xFFB9, '9'}, {0xFF0D, 0},        {0xFF9C, 0},
  };
  for (const auto& [sym, rune] : runes) EXPECT_EQ(KeysymRune(sym), rune) << std::hex << sym;

  const std::pair<uint32_t, Key> keys[] = {
      {0xFF51, KeyLeft},     {0xFF96, KeyLeft},    {0xFF9C, KeyEnd},   {0xFF55, KeyPageUp},
      {0xFF9B, KeyPageDown}, {0xFE20, KeyBackTab}, {0xFF8D, KeyEnter}, {0xFFFF, KeyDelete},
      {0xFF9E, KeyInsert},   {0x20, KeySpace},     {0xFFBE, KeyF1},    {0xFFC9, KeyF12},
      {0xFFCA, KeyNone},     {0x61, KeyNone},      {0xFFB1, KeyNone},
  };
  for (const auto& [sym, key] : keys) EXPECT_EQ(KeyOfKeysym(sym), key) << std::hex << sym;
}

TEST(Keymap, StateWordToModifiersAndButtons) {
  // Bits 16 and 128 (Mod2 and Mod5) add nothing to the result.
  EXPECT_EQ(ModifiersOf(1 | 2 | 4 | 8 | 16 | 64 | 128),
            ModShift | ModCapsLock | ModControl | ModAlt | ModSuper);
  EXPECT_EQ(ButtonsOf(0x100 | 0x400 | 0x800), 2 | 8);  // buttons 1 and 3; button 4 not reported
}

}  // namespace
}  // namespace kestrel::native
