// The record a native window hands to its handler, and the value types of its
// input fields.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel::native {

enum EventKind : uint8_t {
  EventNone = 0,        // never dispatched
  EventExpose = 1,      // the server asked for a repaint
  EventPress = 2,       // a pointer button went down
  EventRelease = 3,     // a pointer button went up
  EventMove = 4,        // the pointer moved
  EventEnter = 5,       // the pointer entered the window
  EventLeave = 6,       // the pointer left the window
  EventWheel = 7,       // wheel steps
  EventKeyDown = 8,     // a key went down
  EventKeyUp = 9,       // a key went up
  EventFocusIn = 10,    // the window gained the keyboard focus
  EventFocusOut = 11,   // the window lost the focus, was deactivated or unmapped
  EventClosed = 13,     // the window was destroyed by someone else
  EventClipboard = 14,  // clipboard text arrived, or the paste failed
};

// Pointer buttons. X buttons 4 to 7 are wheel steps; other X buttons give ButtonNone.
enum Button : uint8_t {
  ButtonNone = 0,
  ButtonLeft = 1,    // X button 1
  ButtonMiddle = 2,  // X button 2
  ButtonRight = 3,   // X button 3
  ButtonX1 = 4,      // X button 8
  ButtonX2 = 5,      // X button 9
};

// Held buttons: bit n is set while button n (1 to 3) is held.
using ButtonMask = uint8_t;

// Modifier bits of Event::Mods.
enum Modifiers : uint8_t {
  ModShift = 1,
  ModControl = 2,
  ModAlt = 4,        // X Mod1
  ModSuper = 8,      // X Mod4
  ModCapsLock = 16,  // X Lock
};

// Named keys.
enum Key : uint8_t {
  KeyNone = 0,
  KeyLeft = 1,
  KeyRight = 2,
  KeyUp = 3,
  KeyDown = 4,
  KeyHome = 5,
  KeyEnd = 6,
  KeyPageUp = 7,
  KeyPageDown = 8,
  KeyTab = 9,
  KeyBackTab = 10,
  KeyEnter = 11,
  KeyEscape = 12,
  KeyBackspace = 13,
  KeyDelete = 14,
  KeyInsert = 15,
  KeySpace = 16,
  KeyF1 = 17,  // KeyF1 + n - 1 is F<n>, up to F12
  KeyF12 = 28,
};

class X11Window;

// Passed by value; every field not set by the event's producer stays zero.
struct Event {
  EventKind Kind = EventNone;
  double X = 0;  // pointer position in window pixels
  double Y = 0;
  native::Button Button = ButtonNone;
  ButtonMask Buttons = 0;
  uint8_t Mods = 0;  // Modifiers bits
  int Clicks = 0;
  double WheelX = 0;  // wheel steps
  double WheelY = 0;
  bool Precise = false;
  native::Key Key = KeyNone;
  int32_t Rune = 0;  // the character typed, 0 for none
  bool Repeat = false;
  uint32_t RawButton = 0;  // X button number
  uint32_t RawKey = 0;     // X keysym
  uint32_t RawState = 0;   // X state word
  std::string Text;        // clipboard text (UTF-8)
  bool Ok = false;         // the clipboard request succeeded

  // The X key code of a key event (0 for every other event).
  uint32_t X11Keycode() const { return x11Keycode_; }

 private:
  friend class X11Window;
  uint32_t x11Keycode_ = 0;
};

}  // namespace kestrel::native
