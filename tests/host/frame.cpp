#include "frame.h"

#include <algorithm>

namespace kestrel::testhost {

using namespace vst3;

namespace {

PlugFrame* self(void* s) {
  return static_cast<PlugFrame*>(static_cast<IPlugFrame*>(s));
}
PlugFrame* ownerOf(void* s) {
  return static_cast<PlugFrame::RunLoopFace*>(s)->owner;
}

tresult qiOf(PlugFrame* f, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIPlugFrameIID)) {
    f->refs++;
    *obj = static_cast<IPlugFrame*>(f);
    return kResultOk;
  }
  if (iidEquals(iid, kIRunLoopIID) && f->offerRunLoop) {
    f->refs++;
    *obj = &f->runLoop;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult qi(void* s, const char* iid, void** obj) {
  return qiOf(self(s), iid, obj);
}
uint32_t addRef(void* s) {
  return ++self(s)->refs;
}
uint32_t release(void* s) {
  return --self(s)->refs;
}
tresult resizeView(void* s, IPlugView* view, ViewRect* r) {
  PlugFrame* f = self(s);
  if (r == nullptr) return kInvalidArgument;
  f->resizes.push_back(*r);
  if (f->resizeResult == kResultOk && f->callOnSize && view != nullptr) {
    view->lpVtbl->onSize(view, r);
  }
  return f->resizeResult;
}

tresult rlQi(void* s, const char* iid, void** obj) {
  return qiOf(ownerOf(s), iid, obj);
}
uint32_t rlAddRef(void* s) {
  return ++ownerOf(s)->refs;
}
uint32_t rlRelease(void* s) {
  return --ownerOf(s)->refs;
}
tresult registerEventHandler(void*, IEventHandler*, int) {
  return kResultOk;
}
tresult unregisterEventHandler(void*, IEventHandler*) {
  return kResultOk;
}
tresult registerTimer(void* s, ITimerHandler* h, uint64_t ms) {
  PlugFrame* f = ownerOf(s);
  if (h == nullptr) return kInvalidArgument;
  if (f->registerTimerResult != kResultOk) return f->registerTimerResult;
  h->lpVtbl->addRef(h);
  f->timers.push_back({h, ms});
  return kResultOk;
}
tresult unregisterTimer(void* s, ITimerHandler* h) {
  PlugFrame* f = ownerOf(s);
  auto it = std::find_if(f->timers.begin(), f->timers.end(),
                         [h](const PlugFrame::Timer& t) { return t.handler == h; });
  if (it == f->timers.end()) return kResultFalse;
  f->timers.erase(it);
  f->unregistered++;
  h->lpVtbl->release(h);
  return kResultOk;
}

const IPlugFrameVtbl kFrameTable = {qi, addRef, release, resizeView};
const IRunLoopVtbl kRunLoopTable = {
    rlQi,          rlAddRef,       rlRelease, registerEventHandler, unregisterEventHandler,
    registerTimer, unregisterTimer};

}  // namespace

PlugFrame::PlugFrame() : IPlugFrame{&kFrameTable}, runLoop{&kRunLoopTable, this} {}

void PlugFrame::Tick(int times) {
  for (int i = 0; i < times; ++i) {
    // A copy: a tick may unregister its own timer.
    auto current = timers;
    for (auto& t : current) t.handler->lpVtbl->onTimer(t.handler);
  }
}

}  // namespace kestrel::testhost
