// The plug view the host holds: one allocation with the IPlugView face and,
// for an editor that scales, the embedded IPlugViewContentScaleSupport face,
// sharing one atomic reference count. It keeps only the handle of its editor
// wrapper in the core (hostbridge/editor_wrapper.h), the host's frame and the
// controller it was made from; every other call is forwarded to a
// BridgePlugView function (hostbridge/bridge_plug_view.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "hostbridge/cabi/instance.h"
#include "vst3/abi.h"

namespace kestrel::cabi {

struct PlugView;

struct ViewScale {
  const vst3::IPlugViewContentScaleSupportVtbl* iface;
  PlugView* view;  // the enclosing view
};

struct PlugView {
  const vst3::IPlugViewVtbl* iface;
  ViewScale scale;
  std::atomic<uint32_t> references;
  uint64_t editorHandle;           // never 0 in a live view
  EditControllerInterface* owner;  // one reference for the view's whole life
  vst3::IPlugFrame* frame;         // one reference while set
  uint8_t scalable;                // set by the core: the scale face exists
};

extern const vst3::IPlugViewVtbl plugViewVtbl;
extern const vst3::IPlugViewContentScaleSupportVtbl viewScaleVtbl;

extern "C" {
// UI thread, the core asking the host for a new size: kResultFalse without a
// frame, else the frame's resizeView result. The view and the frame are held
// during the call; the view's drop afterwards may destroy it.
vst3::tresult requestPlugViewResize(PlugView* view, const vst3::ViewRect* rect);
// The view's release; any thread.
uint32_t view_release(void* self);
}

}  // namespace kestrel::cabi
