/*
 * Connects a core tick to the host's run loop. startPlugViewTimer creates the timer with the
 * core's reference and registers it; timer_tick then passes each call on to the bridge while `id`
 * is nonzero. stopPlugViewTimer silences it, unregisters it and drops that reference, and the
 * object is freed by whichever side lets go last.
 */
#include "hostbridge/cabi/view_timer.h"

#include <new>

#include "hostbridge/bridge_plug_view.h"
#include "hostbridge/cabi/plug_view.h"
#include "vst3/host_access.h"

namespace kestrel::cabi {

using namespace vst3;

namespace {

PlugViewTimer* self(void* s) {
  return static_cast<PlugViewTimer*>(s);
}

uint32_t timer_add_ref(void* s) {
  return static_cast<uint32_t>(self(s)->references.fetch_add(1) + 1);
}

uint32_t timer_release(void* s) {
  PlugViewTimer* t = self(s);
  const int32_t n = t->references.fetch_sub(1) - 1;
  if (n == 0) delete t;
  return static_cast<uint32_t>(n);
}

tresult timer_query(void* s, const char* iid, void** obj) {
  if (obj == nullptr || iid == nullptr) return kInvalidArgument;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kITimerHandlerIID)) {
    timer_add_ref(s);
    *obj = s;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// The count is raised for the call, so a tick that stops its own timer (and
// a run loop that drops it meanwhile) cannot free the object under it.
void timer_tick(void* s) {
  PlugViewTimer* t = self(s);
  if (t->id.load() == 0) return;
  timer_add_ref(t);
  // Read again now that the count is raised: a stop since the first check leaves 0 here, and the
  // tick is dropped.
  const uint64_t id = t->id.load();
  if (id != 0) BridgePlugViewTimerTick(id);
  timer_release(t);
}

const ITimerHandlerVtbl timerVtbl = {timer_query, timer_add_ref, timer_release, timer_tick};

}  // namespace

extern "C" {

PlugViewTimer* startPlugViewTimer(PlugView* view, uint64_t tick, uint64_t milliseconds) {
  IPlugFrame* frame = view != nullptr ? view->frame : nullptr;
  if (frame == nullptr || frame->lpVtbl == nullptr || frame->lpVtbl->queryInterface == nullptr) {
    return nullptr;
  }
  void* obj = nullptr;
  // A successful query brings a reference to the run loop. It passes to timer->loop, and each
  // failure below has to release it.
  if (frame->lpVtbl->queryInterface(frame, kIRunLoopIID.data(), &obj) != kResultOk ||
      obj == nullptr) {
    return nullptr;
  }
  auto* loop = static_cast<IRunLoop*>(obj);
  auto* timer = new (std::nothrow) PlugViewTimer{};
  if (timer == nullptr) {
    funknown_release(loop);
    return nullptr;
  }
  timer->iface = &timerVtbl;
  timer->loop = loop;
  timer->references.store(1);
  // Set before registration, so a tick delivered as soon as the loop knows the timer already finds
  // its handle.
  timer->id.store(tick);
  tresult r = kResultFalse;
  if (loop->lpVtbl != nullptr && loop->lpVtbl->registerTimer != nullptr) {
    r = loop->lpVtbl->registerTimer(loop, reinterpret_cast<ITimerHandler*>(timer), milliseconds);
  }
  if (r != kResultOk) {
    // A loop that kept a reference despite refusing may still call the timer; with `id` at 0 such
    // a call does nothing.
    timer->id.store(0);
    timer->loop = nullptr;
    timer_release(timer);
    funknown_release(loop);
    return nullptr;
  }
  return timer;
}

void stopPlugViewTimer(PlugViewTimer* timer) {
  if (timer == nullptr) return;
  timer->id.store(0);
  IRunLoop* loop = timer->loop;
  timer->loop = nullptr;
  if (loop != nullptr) {
    // Without an unregister function the loop's reference is still released, and the cleared `id`
    // keeps later ticks silent.
    if (loop->lpVtbl != nullptr && loop->lpVtbl->unregisterTimer != nullptr) {
      loop->lpVtbl->unregisterTimer(loop, reinterpret_cast<ITimerHandler*>(timer));
    }
    funknown_release(loop);
  }
  timer_release(timer);
}

}  // extern "C"

}  // namespace kestrel::cabi
