// Keys that the host delivers through the plug view (VST3 virtual key codes
// and modifier bits) as the key-down events the native window would make.
#pragma once

#include <cstdint>

#include "ui/native/event.h"
#include "vst3/abi.h"

namespace kestrel::panelkit {

// The VST3 modifier bits of a host key.
enum HostModifier : int16_t {
  HostShift = vst3::kShiftKey,
  HostAlternate = vst3::kAlternateKey,
  HostCommand = vst3::kCommandKey,  // the Control key on Linux hosts
  HostControl = vst3::kControlKey,
};

// The key-down event for a host key: its named key, modifiers, character
// and, for a Command shortcut, the letter as the raw key (0xffff for none).
native::Event HostKeyEvent(uint16_t character, int16_t code, int16_t modifiers);

}  // namespace kestrel::panelkit
