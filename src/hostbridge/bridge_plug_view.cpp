// Bridge functions of the plug view, its content scale face and its timers.
#include <memory>
#include <stdexcept>

#include "framework/editor/provider.h"
#include "hostbridge/bridge_common.h"
#include "hostbridge/bridge_plug_view.h"
#include "hostbridge/editor_handles.h"
#include "hostbridge/editor_wrapper.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::tresult;

namespace {

// The wrapper of a live plug view's editor; a handle that does not resolve
// is a failure of the core, contained by the caller.
std::shared_ptr<editorWrapper> wrapperOf(uintptr_t handle) {
  // The result shares ownership of the wrapper, so the wrapper stays alive for as long as the
  // caller holds the pointer, even if its handle is erased meanwhile.
  auto wrapper = editorWrappers().find(handle);
  if (!wrapper) throw std::runtime_error("unknown editor handle");
  return wrapper;
}

// Common path of the calls that take an editor handle and answer with a tresult. The handle is
// resolved inside contained, so an unknown handle and an exception thrown by body both end as
// kResultFalse under the given name instead of crossing the C boundary.
template <typename F>
tresult onEditor(const char* name, uintptr_t handle, F&& body) {
  // The temporary shared_ptr lives until the whole expression has been evaluated, so the wrapper
  // outlasts body even if body leads to BridgePlugViewDestroy for the same handle.
  return contained(name, kResultFalse, [&] { return body(*wrapperOf(handle)); });
}

}  // namespace

extern "C" {

// The wrapper enters the handle table only as the last step, so every early return of 0 leaves no
// handle behind for the caller to destroy.
uintptr_t BridgeEditControllerCreateView(uintptr_t component, cabi::PlugView* plugView,
                                         uint8_t* scalable) {
  return contained("BridgeEditControllerCreateView", uintptr_t{0}, [&]() -> uintptr_t {
    componentWrapper* e = lookupComponent(component);
    if (e == nullptr || e->component() == nullptr || e->component()->processor() == nullptr) {
      return 0;
    }
    e->traceHostCall("IEditController.createView", 0);
    // An editor is optional: the cast succeeds only when the processor's class also implements
    // EditorProvider, and a null result means there is no view to create.
    auto* provider = dynamic_cast<framework::EditorProvider*>(e->component()->processor());
    if (provider == nullptr) return 0;
    // The wrapper has to come first because the context given to CreateEditor is made from it.
    // While CreateEditor runs, wrapper->editor and wrapper->plugView have not been assigned yet.
    auto wrapper = std::make_shared<editorWrapper>(component, nullptr);
    wrapper->editor = provider->CreateEditor(wrapper->makeContext());
    if (!wrapper->editor) return 0;
    const auto rect = sizeRect(0, 0, wrapper->editor->InitialSize());
    if (!rect) return 0;
    wrapper->hostRect = *rect;
    // The flag is only ever raised here and never cleared, so the caller must set it to 0
    // beforehand to be able to tell the two cases apart.
    if (dynamic_cast<framework::ScalableEditor*>(wrapper->editor.get()) != nullptr &&
        scalable != nullptr) {
      *scalable = 1;
    }
    wrapper->plugView = plugView;
    return static_cast<uintptr_t>(editorWrappers().add(std::move(wrapper)));
  });
}

void BridgePlugViewDestroy(uintptr_t handle) {
  containedVoid("BridgePlugViewDestroy", [&] {
    // The guard erases the handle during scope exit, which also covers destroy() throwing. It is
    // declared before the call so that it is already in place when that happens, and the handle is
    // gone whatever the outcome.
    struct eraseOnExit {
      uintptr_t handle;
      ~eraseOnExit() { editorWrappers().erase(handle); }
    } guard{handle};
    wrapperOf(handle)->destroy();
  });
}

tresult BridgePlugViewSupportsPlatform(uintptr_t handle, const char* type) {
  return onEditor("BridgePlugViewSupportsPlatform", handle,
                  [&](editorWrapper& w) { return w.supportsPlatform(type); });
}

tresult BridgePlugViewAttach(uintptr_t handle, uintptr_t parent, const char* type) {
  return onEditor("BridgePlugViewAttach", handle,
                  [&](editorWrapper& w) { return w.attach(parent, type); });
}

tresult BridgePlugViewRemove(uintptr_t handle) {
  return onEditor("BridgePlugViewRemove", handle, [](editorWrapper& w) { return w.remove(); });
}

tresult BridgePlugViewGetSize(uintptr_t handle, vst3::ViewRect* rect) {
  return onEditor("BridgePlugViewGetSize", handle,
                  [&](editorWrapper& w) { return w.getSize(rect); });
}

tresult BridgePlugViewResize(uintptr_t handle, vst3::ViewRect* rect) {
  return onEditor("BridgePlugViewResize", handle, [&](editorWrapper& w) { return w.resize(rect); });
}

tresult BridgePlugViewCanResize(uintptr_t handle) {
  return onEditor("BridgePlugViewCanResize", handle,
                  [](editorWrapper& w) { return w.canResize(); });
}

tresult BridgePlugViewConstrainSize(uintptr_t handle, vst3::ViewRect* rect) {
  return onEditor("BridgePlugViewConstrainSize", handle,
                  [&](editorWrapper& w) { return w.constrainSize(rect); });
}

tresult BridgePlugViewWheel(uintptr_t handle, float distance) {
  return onEditor("BridgePlugViewWheel", handle,
                  [&](editorWrapper& w) { return w.wheel(distance); });
}

tresult BridgePlugViewKey(uintptr_t handle, uint16_t character, int16_t code, int16_t modifiers,
                          bool down) {
  // The three host values are packed in the order character, code, modifiers; the press or release
  // state travels beside them, so both directions share one path.
  return onEditor("BridgePlugViewKey", handle, [&](editorWrapper& w) {
    return w.key(framework::EditorKey{character, code, modifiers}, down);
  });
}

tresult BridgePlugViewFocus(uintptr_t handle, bool focused) {
  return onEditor("BridgePlugViewFocus", handle,
                  [&](editorWrapper& w) { return w.focus(focused); });
}

tresult BridgePlugViewScale(uintptr_t handle, float factor) {
  return onEditor("BridgePlugViewScale", handle, [&](editorWrapper& w) { return w.scale(factor); });
}

void BridgePlugViewTimerTick(uint64_t tick) {
  containedVoid("BridgePlugViewTimerTick", [&] {
    // Ticks have their own table, so a tick handle is not interchangeable with an editor handle
    // and this call does not go through onEditor.
    auto fn = editorTicks().find(tick);
    if (!fn) throw std::runtime_error("unknown timer tick handle");
    (*fn)();
  });
}

}  // extern "C"
