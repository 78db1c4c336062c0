// Bridge functions of the plug view, its content scale face and its timers.
#include <memory>
#include <stdexcept>

#include "framework/editor/provider.h"
#include "hostbridge/bridge_common.h"
#include "hostbridge/bridge_view.h"
#include "hostbridge/view_bridge.h"
#include "hostbridge/view_handles.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::tresult;

namespace {

// The bridge of a live view; a handle that does not resolve is a failure of
// the core, contained by the caller.
std::shared_ptr<editorViewBridge> bridgeOf(uintptr_t handle) {
  // Holding a shared_ptr rather than a bare reference lets a caller finish its work on the bridge
  // even when the table drops its entry in between.
  auto bridge = viewBridges().find(handle);
  if (!bridge) throw std::runtime_error("unknown plug view handle");
  return bridge;
}

// Shared route of the view calls that return a tresult. Both the lookup and body run inside
// contained, so a stale handle or a throwing body yields kResultFalse, reported under name, which
// therefore has to match the exported function.
template <typename F>
tresult onView(const char* name, uintptr_t handle, F&& body) {
  // The pointer from bridgeOf is a temporary that survives until body has returned, which keeps
  // the reference passed to body valid throughout.
  return contained(name, kResultFalse, [&] { return body(*bridgeOf(handle)); });
}

}  // namespace

extern "C" {

// Works in a fixed order: find the component, find its editor provider, create the editor, measure
// it, then register the bridge. A 0 from any step comes before registration, so there is nothing
// to undo in the handle table.
uintptr_t BridgeEditControllerCreateView(uintptr_t component, cabi::PlugView* view,
                                         uint8_t* scalable) {
  return contained("BridgeEditControllerCreateView", uintptr_t{0}, [&]() -> uintptr_t {
    componentWrapper* e = lookupComponent(component);
    if (e == nullptr || e->component() == nullptr || e->component()->processor() == nullptr) {
      return 0;
    }
    // The call is traced before the provider check, so a request to a processor that has no editor
    // is traced as well.
    e->traceHostCall("IEditController.createView", 0);
    auto* provider = dynamic_cast<framework::EditorProvider*>(e->component()->processor());
    if (provider == nullptr) return 0;
    // makeContext needs an existing bridge, so the bridge is created before the view it will own.
    // Code reached through the context during CreateEditor runs while bridge->view is still
    // unassigned.
    auto bridge = std::make_shared<editorViewBridge>(component, nullptr);
    bridge->view = provider->CreateEditor(bridge->makeContext());
    if (!bridge->view) return 0;
    // The initial size is turned into a rectangle at the origin; a size that sizeRect rejects ends
    // the creation, so a registered bridge always starts with a usable rect.
    const auto rect = sizeRect(0, 0, bridge->view->InitialSize());
    if (!rect) return 0;
    bridge->rect = *rect;
    // Scaling support is found by a cast on the created editor, not on its provider. A null
    // scalable is accepted and merely skips the report; otherwise the caller must have zeroed it,
    // as nothing here writes 0.
    if (dynamic_cast<framework::ScalableEditor*>(bridge->view.get()) != nullptr &&
        scalable != nullptr) {
      *scalable = 1;
    }
    // The native view is linked before add, so a bridge found through the table already has it.
    bridge->native = view;
    return static_cast<uintptr_t>(viewBridges().add(std::move(bridge)));
  });
}

void BridgePlugViewDestroy(uintptr_t handle) {
  containedVoid("BridgePlugViewDestroy", [&] {
    // Erasing in a destructor makes the handle disappear on both ways out, normal return and
    // exception. The erase follows destroy(), so the handle still resolves while destroy() is
    // running.
    struct eraseOnExit {
      uintptr_t handle;
      ~eraseOnExit() { viewBridges().erase(handle); }
    } guard{handle};
    bridgeOf(handle)->destroy();
  });
}

tresult BridgePlugViewSupportsPlatform(uintptr_t handle, const char* type) {
  return onView("BridgePlugViewSupportsPlatform", handle,
                [&](editorViewBridge& b) { return b.supportsPlatform(type); });
}

tresult BridgePlugViewAttach(uintptr_t handle, uintptr_t parent, const char* type) {
  return onView("BridgePlugViewAttach", handle,
                [&](editorViewBridge& b) { return b.attach(parent, type); });
}

tresult BridgePlugViewRemove(uintptr_t handle) {
  return onView("BridgePlugViewRemove", handle, [](editorViewBridge& b) { return b.remove(); });
}

tresult BridgePlugViewGetSize(uintptr_t handle, vst3::ViewRect* rect) {
  return onView("BridgePlugViewGetSize", handle,
                [&](editorViewBridge& b) { return b.getSize(rect); });
}

tresult BridgePlugViewResize(uintptr_t handle, vst3::ViewRect* rect) {
  return onView("BridgePlugViewResize", handle,
                [&](editorViewBridge& b) { return b.resize(rect); });
}

tresult BridgePlugViewCanResize(uintptr_t handle) {
  return onView("BridgePlugViewCanResize", handle,
                [](editorViewBridge& b) { return b.canResize(); });
}

tresult BridgePlugViewConstrainSize(uintptr_t handle, vst3::ViewRect* rect) {
  return onView("BridgePlugViewConstrainSize", handle,
                [&](editorViewBridge& b) { return b.constrainSize(rect); });
}

tresult BridgePlugViewWheel(uintptr_t handle, float distance) {
  return onView("BridgePlugViewWheel", handle,
                [&](editorViewBridge& b) { return b.wheel(distance); });
}

tresult BridgePlugViewKey(uintptr_t handle, uint16_t character, int16_t code, int16_t modifiers,
                          bool down) {
  // Only the key itself goes into EditorKey; down stays a separate argument, so key-down and
  // key-up for the same key carry an equal EditorKey.
  return onView("BridgePlugViewKey", handle, [&](editorViewBridge& b) {
    return b.key(framework::EditorKey{character, code, modifiers}, down);
  });
}

tresult BridgePlugViewFocus(uintptr_t handle, bool focused) {
  return onView("BridgePlugViewFocus", handle,
                [&](editorViewBridge& b) { return b.focus(focused); });
}

tresult BridgePlugViewScale(uintptr_t handle, float factor) {
  return onView("BridgePlugViewScale", handle,
                [&](editorViewBridge& b) { return b.scale(factor); });
}

// Looks the tick up in viewTicks, not viewBridges, so no view handle is involved. An unknown tick
// is thrown and contained like other failures, and as the function returns void the caller gets no
// sign of it.
void BridgePlugViewTimerTick(uint64_t tick) {
  containedVoid("BridgePlugViewTimerTick", [&] {
    auto fn = viewTicks().find(tick);
    if (!fn) throw std::runtime_error("unknown timer tick handle");
    (*fn)();
  });
}

}  // extern "C"
