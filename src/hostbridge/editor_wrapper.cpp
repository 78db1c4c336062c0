/*
 * Runs one editor between the host's view calls and the framework. The attachment state moves from
 * detached through attaching, attached and removing back to detached, and decides which calls get
 * through: input needs an attached editor, while timers may also start during the attach. Sizes
 * are converted between the host's rectangles and the editor's width and height, with `hostRect`
 * as the last accepted one. A timer links an entry in the tick table to a cabi timer, and both go
 * when it is stopped.
 */
#include "hostbridge/editor_wrapper.h"

#include <cmath>
#include <limits>
#include <string>

#include "hostbridge/cabi/plug_view.h"
#include "hostbridge/cabi/view_timer.h"
#include "hostbridge/editor_handles.h"
#include "hostbridge/editor_parameters.h"
#include "vst3/errors.h"

namespace kestrel::hostbridge {

using framework::EditorSize;
using vst3::kInvalidArgument;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::kResultTrue;
using vst3::tresult;

handleTable<editorWrapper>& editorWrappers() {
  static handleTable<editorWrapper> table;
  return table;
}

handleTable<framework::EditorTick>& editorTicks() {
  static handleTable<framework::EditorTick> table;
  return table;
}

// Differences are taken in 64 bits, as two valid edges can lie further apart than an int32 holds:
// left -2000000000 and right 2000000000 give 4000000000, so the result is empty. Zero and negative
// sizes pass; callers decide about them.
std::optional<EditorSize> rectSize(const vst3::ViewRect& r) {
  const int64_t w = int64_t{r.right} - r.left;
  const int64_t h = int64_t{r.bottom} - r.top;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (w < lo || w > hi || h < lo || h > hi) return std::nullopt;
  return EditorSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Inverse of rectSize, but it demands at least 1 by 1. Left 10, top 20 and size 300 by 200 give
// right 310 and bottom 220; an edge beyond the int32 maximum gives no rectangle.
std::optional<vst3::ViewRect> sizeRect(int32_t left, int32_t top, EditorSize size) {
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (size.Width < 1 || size.Height < 1) return std::nullopt;
  const int64_t right = int64_t{left} + size.Width;
  const int64_t bottom = int64_t{top} + size.Height;
  if (right > hi || bottom > hi) return std::nullopt;
  return vst3::ViewRect{left, top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

editorWrapper::~editorWrapper() {
  // Only an editor destroyed halfway through an attach can still have timers.
  stopTimers();
}

framework::EditorContext editorWrapper::makeContext() {
  // Weak, so a context kept by the editor does not keep its own wrapper alive. The wrapper must
  // already be owned by a shared_ptr here, or resize and startTimer would find nothing to lock.
  std::weak_ptr<editorWrapper> weak = weak_from_this();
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
  // Needs only the instance handle, so it does not depend on the wrapper still being there.
  ctx.markDirty = [instance]() -> Error {
    componentWrapper* e = lookupComponent(instance);
    if (e == nullptr) return vst3::ErrNotImplemented;
    return e->markEditorDirty();
  };
  return ctx;
}

void editorWrapper::trace(const char* method) {
  if (componentWrapper* e = lookupComponent(component)) e->traceHostCall(method, 0);
}

tresult editorWrapper::supportsPlatform(const char* type) {
  if (type == nullptr) return kResultFalse;
  return editor->SupportsPlatform(type) ? kResultTrue : kResultFalse;
}

tresult editorWrapper::attach(uintptr_t parent, const char* type) {
  if (parent == 0 || type == nullptr) return kInvalidArgument;
  trace("IPlugView.attached");
  if (attachment != editorAttachment::detached || !editor->SupportsPlatform(type)) {
    return kResultFalse;
  }
  // Set before the editor runs, so its Attach may start timers, while a nested attach or remove is
  // turned away.
  attachment = editorAttachment::attaching;
  if (Error err = editor->Attach(type, parent)) {
    // The failed Attach may have started timers already; they must not tick for a detached editor.
    stopTimers();
    attachment = editorAttachment::detached;
    return kResultFalse;
  }
  attachment = editorAttachment::attached;
  if (plugView == nullptr) {
    // The host released the plug view while the editor attached: nothing
    // may stay open behind a plug view that is gone.
    remove();
    return kResultFalse;
  }
  return kResultOk;
}

tresult editorWrapper::remove() {
  trace("IPlugView.removed");
  if (attachment != editorAttachment::attached) return kResultFalse;
  // Leaving `attached` first makes a nested remove fail and stops the editor from starting new
  // timers. The running ones end before Remove, so no tick meets an editor being taken down.
  attachment = editorAttachment::removing;
  stopTimers();
  editor->Remove();
  attachment = editorAttachment::detached;
  return kResultOk;
}

tresult editorWrapper::getSize(vst3::ViewRect* out) const {
  if (out == nullptr) return kInvalidArgument;
  *out = hostRect;
  return kResultOk;
}

tresult editorWrapper::resize(const vst3::ViewRect* r) {
  if (r == nullptr) return kInvalidArgument;
  auto size = rectSize(*r);
  if (!size || size->Width <= 0 || size->Height <= 0) return kInvalidArgument;
  if (!editor->Resize(*size).ok()) return kResultFalse;
  // Stored only once the editor has accepted the size, so getSize keeps reporting the last
  // rectangle that took effect.
  hostRect = *r;
  return kResultOk;
}

tresult editorWrapper::canResize() {
  return dynamic_cast<framework::ResizableEditor*>(editor.get()) != nullptr ? kResultTrue
                                                                            : kResultFalse;
}

tresult editorWrapper::constrainSize(vst3::ViewRect* r) {
  if (r == nullptr) return kInvalidArgument;
  auto size = rectSize(*r);
  if (!size) return kInvalidArgument;
  auto* resizable = dynamic_cast<framework::ResizableEditor*>(editor.get());
  if (resizable == nullptr) return kResultFalse;
  // The top left corner stays where the host put it; only right and bottom are rewritten, and on
  // failure the rectangle is unchanged.
  auto answer = sizeRect(r->left, r->top, resizable->ConstrainSize(*size));
  if (!answer) return kResultFalse;
  r->right = answer->right;
  r->bottom = answer->bottom;
  return kResultOk;
}

// Null unless the editor is attached and takes input, which lets wheel, key and focus share one
// check.
framework::EditorInput* editorWrapper::input() {
  if (attachment != editorAttachment::attached) return nullptr;
  return dynamic_cast<framework::EditorInput*>(editor.get());
}

tresult editorWrapper::wheel(float distance) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  return in->OnWheel(distance) ? kResultTrue : kResultFalse;
}

tresult editorWrapper::key(const framework::EditorKey& k, bool down) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  return in->OnKey(k, down) ? kResultTrue : kResultFalse;
}

tresult editorWrapper::focus(bool focused) {
  framework::EditorInput* in = input();
  if (in == nullptr) return kResultFalse;
  in->OnFocus(focused);
  return kResultOk;
}

tresult editorWrapper::scale(float factor) {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!(factor > 0) || std::isinf(factor)) return kInvalidArgument;
  auto* scalable = dynamic_cast<framework::ScalableEditor*>(editor.get());
  if (scalable == nullptr) return kResultFalse;
  return scalable->SetScaleFactor(factor).ok() ? kResultOk : kResultFalse;
}

void editorWrapper::destroy() {
  // Cleared first, because remove() does nothing while an attach is still running; attach() then
  // sees the null pointer when the editor returns and does the removal itself.
  plugView = nullptr;
  remove();
}

Error editorWrapper::requestResize(EditorSize size) {
  if (plugView == nullptr) return vst3::ErrNotImplemented;
  // Keeps the current corner and changes the size alone. `hostRect` is not updated here; that
  // happens in resize().
  auto r = sizeRect(hostRect.left, hostRect.top, size);
  if (!r) return vst3::ErrInvalidArgument;
  const tresult result = cabi::requestPlugViewResize(plugView, &*r);
  if (result != kResultOk) {
    return Error::New("host resizeView returned " + std::to_string(result));
  }
  return {};
}

Result<framework::EditorTimerCancel> editorWrapper::startTimer(std::chrono::nanoseconds period,
                                                               framework::EditorTick tick) {
  using R = Result<framework::EditorTimerCancel>;
  if (!tick || period.count() <= 0) return R(vst3::ErrInvalidArgument);
  if (plugView == nullptr ||
      (attachment != editorAttachment::attaching && attachment != editorAttachment::attached)) {
    return R(vst3::ErrNotImplemented);
  }
  // A tick is a UI-thread moment between controller calls: the host hears
  // first what the audio thread left pending (a program applied in a block
  // changes every parameter value), then the editor ticks.
  const Handle instance = component;
  auto withNotifications = [instance, tick = std::move(tick)] {
    // Looked up at each tick, as the instance may have gone since the timer started.
    if (componentWrapper* e = lookupComponent(instance); e != nullptr && e->component()) {
      e->component()->DeliverPendingNotifications();
    }
    tick();
  };
  const uint64_t handle =
      editorTicks().add(std::make_shared<framework::EditorTick>(std::move(withNotifications)));
  // Rounded up to whole milliseconds, so a short period never becomes 0: 1 ns gives 1 ms, and
  // 16666667 ns gives 17 ms.
  const uint64_t ms = static_cast<uint64_t>((period.count() + 999999) / 1000000);
  cabi::PlugViewTimer* timer = cabi::startPlugViewTimer(plugView, handle, ms);
  if (timer == nullptr) {
    // No timer will use the handle, so its table entry is taken back.
    editorTicks().erase(handle);
    return R(vst3::ErrNotImplemented);
  }
  timers[handle] = editorTimer{[timer, handle] {
    cabi::stopPlugViewTimer(timer);
    editorTicks().erase(handle);
  }};
  // The editor may keep this function longer than the wrapper lives; the weak pointer makes a late
  // cancel do nothing.
  std::weak_ptr<editorWrapper> weak = weak_from_this();
  return R(framework::EditorTimerCancel([weak, handle] {
    if (auto self = weak.lock()) self->cancelTimer(handle);
  }));
}

void editorWrapper::cancelTimer(uint64_t tick) {
  // Taken out of the map before stopping, so a repeated cancel finds nothing and the timer is
  // stopped once.
  auto node = timers.extract(tick);
  if (!node.empty()) node.mapped().stop();
}

void editorWrapper::stopTimers() {
  // Takes one entry at a time and checks the map afresh, so no iterator is held while stop() calls
  // into the host, which could lead to another cancel.
  while (!timers.empty()) {
    auto node = timers.extract(timers.begin());
    node.mapped().stop();
  }
}

}  // namespace kestrel::hostbridge
