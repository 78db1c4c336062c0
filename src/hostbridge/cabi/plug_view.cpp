/*
 * Serves the host's calls on an editor view: the table functions recover the PlugView from the
 * face pointer, and most pass its editor handle on to the bridge. createPlugView builds the object
 * with one reference for its caller, and the last view_release closes the core side before giving
 * up the frame and the controller. Both faces count on the same number. In the other direction,
 * requestPlugViewResize carries a size request from the core to the host's frame.
 */
#include "hostbridge/cabi/plug_view.h"

#include <new>

#include "hostbridge/bridge_plug_view.h"
#include "hostbridge/cabi/view_hook.h"
#include "vst3/host_access.h"

namespace kestrel::cabi {

using namespace vst3;

namespace {

PlugView* self(void* s) {
  return static_cast<PlugView*>(s);
}
// Scale functions receive the address of the embedded ViewScale, not of the view, so self() would
// misread it; the back pointer leads to the enclosing object.
PlugView* fromScale(void* s) {
  return static_cast<ViewScale*>(s)->view;
}
uintptr_t h(PlugView* v) {
  return static_cast<uintptr_t>(v->editorHandle);
}

tresult view_query_interface(void* s, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iid == nullptr) return kInvalidArgument;
  PlugView* v = self(s);
  void* face = nullptr;
  // FUnknown yields the main face whichever face was asked, which keeps the object's identity
  // comparable. The scale face has its own address and is offered only when the core set
  // `scalable`.
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIPlugViewIID)) {
    face = v;
  } else if (iidEquals(iid, kIPlugViewContentScaleSupportIID) && v->scalable != 0) {
    face = &v->scale;
  }
  if (face == nullptr) return kNoInterface;
  v->references.fetch_add(1);
  *obj = face;
  return kResultOk;
}

uint32_t view_add_ref(void* s) {
  return self(s)->references.fetch_add(1) + 1;
}

tresult view_supports_platform(void* s, const char* type) {
  return BridgePlugViewSupportsPlatform(h(self(s)), type);
}
tresult view_attach(void* s, void* parent, const char* type) {
  return BridgePlugViewAttach(h(self(s)), reinterpret_cast<uintptr_t>(parent), type);
}
tresult view_remove(void* s) {
  return BridgePlugViewRemove(h(self(s)));
}
tresult view_wheel(void* s, float distance) {
  return BridgePlugViewWheel(h(self(s)), distance);
}
tresult view_key_down(void* s, char16_t key, int16_t code, int16_t modifiers) {
  return BridgePlugViewKey(h(self(s)), static_cast<uint16_t>(key), code, modifiers, true);
}
tresult view_key_up(void* s, char16_t key, int16_t code, int16_t modifiers) {
  return BridgePlugViewKey(h(self(s)), static_cast<uint16_t>(key), code, modifiers, false);
}
tresult view_get_size(void* s, ViewRect* rect) {
  return BridgePlugViewGetSize(h(self(s)), rect);
}
tresult view_resize(void* s, ViewRect* rect) {
  return BridgePlugViewResize(h(self(s)), rect);
}
tresult view_focus(void* s, TBool state) {
  // The low byte alone decides; bits above it are ignored.
  return BridgePlugViewFocus(h(self(s)), (state & 0xFF) != 0);
}

tresult view_set_frame(void* s, IPlugFrame* frame) {
  PlugView* v = self(s);
  // Setting the same frame again changes no count. Otherwise the new frame is referenced and
  // stored before the old one is released, so host code running inside that release already finds
  // the new frame.
  if (frame == v->frame) return kResultOk;
  if (frame != nullptr) funknown_addRef(frame);
  IPlugFrame* previous = v->frame;
  v->frame = frame;
  if (previous != nullptr) funknown_release(previous);
  return kResultOk;
}

tresult view_can_resize(void* s) {
  return BridgePlugViewCanResize(h(self(s)));
}
tresult view_constrain_size(void* s, ViewRect* rect) {
  return BridgePlugViewConstrainSize(h(self(s)), rect);
}

tresult view_scale_query_interface(void* s, const char* iid, void** obj) {
  return view_query_interface(fromScale(s), iid, obj);
}
uint32_t view_scale_add_ref(void* s) {
  return view_add_ref(fromScale(s));
}
uint32_t view_scale_release(void* s) {
  return view_release(fromScale(s));
}
tresult view_scale_set(void* s, float factor) {
  return BridgePlugViewScale(h(fromScale(s)), factor);
}

}  // namespace

// Filled by position, so the order must match IPlugViewVtbl. view_key_down and view_key_up have
// the same signature; swapping them would still compile.
const IPlugViewVtbl plugViewVtbl = {
    view_query_interface, view_add_ref,    view_release,        view_supports_platform,
    view_attach,          view_remove,     view_wheel,          view_key_down,
    view_key_up,          view_get_size,   view_resize,         view_focus,
    view_set_frame,       view_can_resize, view_constrain_size,
};

const IPlugViewContentScaleSupportVtbl viewScaleVtbl = {
    view_scale_query_interface,
    view_scale_add_ref,
    view_scale_release,
    view_scale_set,
};

IPlugView* createPlugView(EditControllerInterface* owner, const char*) {
  auto* v = new (std::nothrow) PlugView{};
  if (v == nullptr) return nullptr;
  // The core receives the view's address before the remaining fields are set, and writes
  // `scalable` through the pointer. No reference has been taken yet, so a zero handle needs
  // nothing but the delete.
  const uintptr_t handle =
      BridgeEditControllerCreateView(owner->component->bridgeComponent, v, &v->scalable);
  if (handle == 0) {
    delete v;
    return nullptr;
  }
  v->editorHandle = handle;
  v->iface = &plugViewVtbl;
  v->scale = {&viewScaleVtbl, v};
  v->references.store(1);
  v->owner = owner;
  owner->lpVtbl->addRef(owner);
  return reinterpret_cast<IPlugView*>(v);
}

extern "C" {

uint32_t view_release(void* s) {
  PlugView* v = self(s);
  const uint32_t n = v->references.fetch_sub(1) - 1;
  if (n == 0) {
    // The core side goes first, while the frame and controller are still held. The controller
    // comes after the frame because its release may be the last one on the whole instance.
    BridgePlugViewDestroy(h(v));
    if (v->frame != nullptr) funknown_release(v->frame);
    v->owner->lpVtbl->release(v->owner);
    delete v;
  }
  return n;
}

tresult requestPlugViewResize(PlugView* view, const ViewRect* rect) {
  IPlugFrame* frame = view->frame;
  if (frame == nullptr || frame->lpVtbl == nullptr || frame->lpVtbl->resizeView == nullptr) {
    return kResultFalse;
  }
  funknown_addRef(frame);
  view_add_ref(view);
  // The host gets a copy, so the caller's rectangle stays unchanged. The local `frame` matters
  // too: the host may replace the view's frame during the call, and the release must hit the one
  // referenced above.
  ViewRect r = *rect;
  const tresult result = frame->lpVtbl->resizeView(frame, reinterpret_cast<IPlugView*>(view), &r);
  funknown_release(frame);
  view_release(view);
  return result;
}

}  // extern "C"

}  // namespace kestrel::cabi
