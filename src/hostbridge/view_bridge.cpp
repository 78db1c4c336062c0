/*
 * Turns the host's plug-view calls into calls on the editor held in view, and the editor's
 * requests into calls on the host through native. The attachment state guards the flow: timers may
 * start while attaching or attached, input reaches the editor only while attached, and the state
 * changes before Attach and Remove run because the editor can call back from inside them. rect
 * holds the size last accepted through resize. Once the host lets go of the view, native is null
 * and new timers and resize requests are refused.
 */
#include "hostbridge/view_bridge.h"

#include <cmath>
#include <limits>
#include <string>

#include "hostbridge/cabi/plug_view.h"
#include "hostbridge/cabi/view_timer.h"
#include "hostbridge/editor_parameters.h"
#include "hostbridge/view_handles.h"
#include "vst3/errors.h"

namespace kestrel::hostbridge {

using framework::EditorSize;
using vst3::kInvalidArgument;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::kResultTrue;
using vst3::tresult;

handleTable<editorViewBridge>& viewBridges() {
  static handleTable<editorViewBridge> table;
  return table;
}

// Tick functions by handle. The host timer is given the handle and not the function, so an entry
// must stay here until its timer has been stopped.
handleTable<framework::EditorTick>& viewTicks() {
  static handleTable<framework::EditorTick> table;
  return table;
}

std::optional<EditorSize> rectSize(const vst3::ViewRect& r) {
  // Subtracted in 64 bits because the sides can span more than 32: left -2147483648 and right
  // 2147483647 give 4294967295, which is refused. Zero and negative sizes pass, so a caller that
  // needs a positive size has to check for it.
  const int64_t w = int64_t{r.right} - r.left;
  const int64_t h = int64_t{r.bottom} - r.top;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (w < lo || w > hi || h < lo || h > hi) return std::nullopt;
  return EditorSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

std::optional<vst3::ViewRect> sizeRect(int32_t left, int32_t top, EditorSize size) {
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (size.Width < 1 || size.Height < 1) return std::nullopt;
  // Added in 64 bits so that a large origin cannot wrap: left 2147483647 with width 1 gives
  // 2147483648, one past the limit, and there is no rectangle.
  const int64_t right = int64_t{left} + size.Width;
  const int64_t bottom = int64_t{top} + size.Height;
  if (right > hi || bottom > hi) return std::nullopt;
  return vst3::ViewRect{left, top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

editorViewBridge::~editorViewBridge() {
  // Only a view destroyed halfway through an attach can still have timers.
  stopTimers();
}

framework::EditorContext editorViewBridge::makeContext() {
  // The closures hold the bridge weakly: the bridge owns the editor, so an editor that keeps its
  // context would otherwise keep its own owner alive. The bridge must already be held by a
  // shared_ptr here, or the pointer is empty and the resize and timer services answer
  // ErrNotImplemented.
  std::weak_ptr<editorViewBridge> weak = weak_from_this();
  const Handle instance = component;
  framework::EditorContext ctx;
  ctx.Parameters = std::make_shared<wrapperParameters>(instance);
  ctx.resize = [weak](EditorSize size) -> Error {
    auto self = weak.lock();
    if (!self) return vst3::ErrNotImplemented;
    return self->requestResize(size);
  };
  ctx.startTimer = [weak](std::chrono::nanoseconds period,
                          framework::EditorTick tick) -> Result<framework::EditorTimerCancel> {
    auto self = weak.lock();
    if (!self) return Result<framework::EditorTimerCancel>(vst3::ErrNotImplemented);
    return self->startTimer(period, std::move(tick));
  };
  // Goes by the instance handle and does not need the bridge. The lookup is made at each call, so
  // a released instance gives ErrNotImplemented.
  ctx.markDirty = [instance]() -> Error {
    componentWrapper* e = lookupComponent(instance);
    if (e == nullptr) return vst3::ErrNotImplemented;
    return e->markEditorDirty();
  };
  return ctx;
}

void editorViewBridge::trace(const char* method) {
  if (componentWrapper* e = lookupComponent(component)) e->traceHostCall(method, 0);
}

tresult editorViewBridge::supportsPlatform(const char* type) {
  if (type == nullptr) return kResultFalse;
  return view->SupportsPlatform(type) ? kResultTrue : kResultFalse;
}

tresult editorViewBridge::attach(uintptr_t parent, const char* type) {
  if (parent == 0 || type == nullptr) return kInvalidArgument;
  trace("IPlugView.attached");
  // A second attach is refused in the three other states too, including a nested one made while
  // the editor is still attaching.
  if (attachment != editorAttachment::detached || !view->SupportsPlatform(type)) {
    return kResultFalse;
  }
  // Set before Attach so that the editor can already start timers from inside it; startTimer
  // refuses them while detached.
  attachment = editorAttachment::attaching;
  if (Error err = view->Attach(type, parent)) {
    // The editor may have started timers before it failed. They are stopped here because remove()
    // does nothing unless the state is attached.
    stopTimers();
    attachment = editorAttachment::detached;
    return kResultFalse;
  }
  attachment = editorAttachment::attached;
  if (native == nullptr) {
    // The host released the view while the editor attached: nothing may
    // stay open behind a view that is gone.
    remove();
    return kResultFalse;
  }
  return kResultOk;
}

tresult editorViewBridge::remove() {
  trace("IPlugView.removed");
  // Makes a repeated or nested call harmless to the editor: view->Remove() runs once per
  // successful attach.
  if (attachment != editorAttachment::attached) return kResultFalse;
  // Leaving the attached state first makes startTimer refuse new timers, so none can appear
  // between stopTimers() and the end of view->Remove().
  attachment = editorAttachment::removing;
  stopTimers();
  view->Remove();
  attachment = editorAttachment::detached;
  return kResultOk;
}

tresult editorViewBridge::getSize(vst3::ViewRect* out) const {
  if (out == nullptr) return kInvalidArgument;
  *out = rect;
  return kResultOk;
}

tresult editorViewBridge::resize(const vst3::ViewRect* r) {
  if (r == nullptr) return kInvalidArgument;
  auto size = rectSize(*r);
  if (!size || size->Width <= 0 || size->Height <= 0) return kInvalidArgument;
  // Resize returns an error that tests true on failure; rect then keeps the previous size, and
  // getSize goes on reporting it.
  if (view->Resize(*size)) return kResultFalse;
  rect = *r;
  return kResultOk;
}

tresult editorViewBridge::canResize() {
  return dynamic_cast<framework::ResizableEditor*>(view.get()) != nullptr ? kResultTrue
                                                                          : kResultFalse;
}

tresult editorViewBridge::constrainSize(vst3::ViewRect* r) {
  if (r == nullptr) return kInvalidArgument;
  auto size = rectSize(*r);
  if (!size) return kInvalidArgument;
  auto* resizable = dynamic_cast<framework::ResizableEditor*>(view.get());
  if (resizable == nullptr) return kResultFalse;
  // The origin stays and only the far corner moves: left 100, top 50 and an answer of 640 x 480
  // give right 740 and bottom 530. The host's rectangle is written only after the answer has
  // proved valid, so a refusal leaves it as it was.
  auto answer = sizeRect(r->left, r->top, resizable->ConstrainSize(*size));
  if (!answer) return kResultFalse;
  r->right = answer->right;
  r->bottom = answer->bottom;
  return kResultOk;
}

framework::EditorInput* editorViewBridge::input() {
  if (attachment != editorAttachment::attached) return nullptr;
  return dynamic_cast<framework::EditorInput*>(view.get());
}

tresult editorViewBridge::wheel(float distance) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  return in->OnWheel(distance) ? kResultTrue : kResultFalse;
}

tresult editorViewBridge::key(const framework::EditorKey& k, bool down) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  return in->OnKey(k, down) ? kResultTrue : kResultFalse;
}

tresult editorViewBridge::focus(bool focused) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  in->OnFocus(focused);
  return kResultOk;
}

tresult editorViewBridge::scale(float factor) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with zero and negative factors.
  if (!(factor > 0) || std::isinf(factor)) return kInvalidArgument;
  auto* scalable = dynamic_cast<framework::ScalableEditor*>(view.get());
  if (scalable == nullptr) return kResultFalse;
  // The result is an error, so true means failure and the order of the two codes is the reverse of
  // that in wheel and key.
  return scalable->SetScaleFactor(factor) ? kResultFalse : kResultOk;
}

void editorViewBridge::destroy() {
  // Cleared before remove() so that an editor calling back during its removal can no longer reach
  // the host's view. If the host releases the view in the middle of an attach, remove() declines
  // because the state is still attaching, and attach() finds the null pointer afterwards and
  // removes the editor itself.
  native = nullptr;
  remove();
}

Error editorViewBridge::requestResize(EditorSize size) {
  if (native == nullptr) return vst3::ErrNotImplemented;
  // Keeps the origin of the current rectangle. rect is not changed here even when the host agrees;
  // resize() stores the new one when the host calls it.
  auto r = sizeRect(rect.left, rect.top, size);
  if (!r) return vst3::ErrInvalidArgument;
  const tresult result = cabi::requestPlugViewResize(native, &*r);
  if (result != kResultOk) {
    return Error::New("host resizeView returned " + std::to_string(result));
  }
  return {};
}

Result<framework::EditorTimerCancel> editorViewBridge::startTimer(std::chrono::nanoseconds period,
                                                                  framework::EditorTick tick) {
  using R = Result<framework::EditorTimerCancel>;
  if (!tick || period.count() <= 0) return R(vst3::ErrInvalidArgument);
  if (native == nullptr ||
      (attachment != editorAttachment::attaching && attachment != editorAttachment::attached)) {
    return R(vst3::ErrNotImplemented);
  }
  // A tick is a UI-thread moment between controller calls: the host hears
  // first what the audio thread left pending (a program applied in a block
  // changes every parameter value), then the editor ticks.
  const Handle instance = component;
  auto withNotifications = [instance, tick = std::move(tick)] {
    if (componentWrapper* e = lookupComponent(instance); e != nullptr && e->component()) {
      e->component()->DeliverPendingNotifications();
    }
    tick();
  };
  // Added before the host timer starts, since the timer needs the handle. If the host gives no
  // timer the entry is erased again.
  const uint64_t handle =
      viewTicks().add(std::make_shared<framework::EditorTick>(std::move(withNotifications)));
  // Rounded up to whole milliseconds so that a short period never becomes 0: 1 ns gives 1 ms, and
  // 16.5 ms gives 17.
  const uint64_t ms = static_cast<uint64_t>((period.count() + 999999) / 1000000);
  cabi::PlugViewTimer* timer = cabi::startPlugViewTimer(native, handle, ms);
  if (timer == nullptr) {
    viewTicks().erase(handle);
    return R(vst3::ErrNotImplemented);
  }
  // The host timer is stopped before its tick is erased, so a running timer is not left with a
  // handle that leads nowhere.
  timers[handle] = editorTimer{[timer, handle] {
    cabi::stopPlugViewTimer(timer);
    viewTicks().erase(handle);
  }};
  std::weak_ptr<editorViewBridge> weak = weak_from_this();
  // The editor may keep this longer than the bridge lives; it then does nothing.
  return R(framework::EditorTimerCancel([weak, handle] {
    if (auto self = weak.lock()) self->cancelTimer(handle);
  }));
}

void editorViewBridge::cancelTimer(uint64_t tick) {
  // Taken out of the map before it is stopped, so cancelling twice, or after stopTimers(), finds
  // no entry and does nothing.
  auto node = timers.extract(tick);
  if (!node.empty()) node.mapped().stop();
}

void editorViewBridge::stopTimers() {
  // Starts again from begin() on each pass instead of holding an iterator, so the loop stays valid
  // if stopping one timer changes the map.
  while (!timers.empty()) {
    auto node = timers.extract(timers.begin());
    node.mapped().stop();
  }
}

}  // namespace kestrel::hostbridge
