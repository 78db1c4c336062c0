// The bridge functions of the plug view: the ABI layer's plug views and
// timers (cabi/plug_view.h, cabi/view_timer.h) reach the editor wrapper
// behind them (editor_wrapper.h) only through these, with the editor or tick
// handle first.
// Every function contains failures ("kestrel: panic in <name>: ..."); a
// handle that does not resolve is such a failure.
//
// Thread contract: the host's UI thread.
#pragma once

#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {
struct PlugView;
}

extern "C" {

// The new editor handle for createView("editor") on instance `component`,
// or 0; `plugView` is the ABI object that will hold it. Sets *scalable to 1
// when the editor follows the content scale.
uintptr_t BridgeEditControllerCreateView(uintptr_t component, kestrel::cabi::PlugView* plugView,
                                         uint8_t* scalable);
// The host released the plug view: removes an attached editor, stops its
// timers and deletes the handle.
void BridgePlugViewDestroy(uintptr_t editor);

kestrel::vst3::tresult BridgePlugViewSupportsPlatform(uintptr_t editor, const char* type);
kestrel::vst3::tresult BridgePlugViewAttach(uintptr_t editor, uintptr_t parent, const char* type);
kestrel::vst3::tresult BridgePlugViewRemove(uintptr_t editor);
kestrel::vst3::tresult BridgePlugViewGetSize(uintptr_t editor, kestrel::vst3::ViewRect* rect);
kestrel::vst3::tresult BridgePlugViewResize(uintptr_t editor, kestrel::vst3::ViewRect* rect);
kestrel::vst3::tresult BridgePlugViewCanResize(uintptr_t editor);
kestrel::vst3::tresult BridgePlugViewConstrainSize(uintptr_t editor, kestrel::vst3::ViewRect* rect);
kestrel::vst3::tresult BridgePlugViewWheel(uintptr_t editor, float distance);
kestrel::vst3::tresult BridgePlugViewKey(uintptr_t editor, uint16_t character, int16_t code,
                                         int16_t modifiers, bool down);
kestrel::vst3::tresult BridgePlugViewFocus(uintptr_t editor, bool focused);
kestrel::vst3::tresult BridgePlugViewScale(uintptr_t editor, float factor);
// Runs the tick function registered under `tick`.
void BridgePlugViewTimerTick(uint64_t tick);

}  // extern "C"
