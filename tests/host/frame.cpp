/*
 * Implements IPlugFrame and IRunLoop as two C function tables that lead to one PlugFrame, so both
 * faces share its reference count, timers and configured results. A resize request is logged, then
 * refused, answered on the spot, queued for AnswerResizes or left unanswered. Timers enter a list
 * through registerTimer; Tick and RunFor copy handlers out of it and pass them to round, which
 * makes the calls and settles the releases put off meanwhile.
 */
#include "frame.h"

#include <algorithm>
#include <thread>

namespace kestrel::testhost {

using namespace vst3;

namespace {

PlugFrame* self(void* s) {
  return static_cast<PlugFrame*>(static_cast<IPlugFrame*>(s));
}
// The run loop face is a member with its own address, so a cast cannot reach the frame; the stored
// owner pointer does.
PlugFrame* ownerOf(void* s) {
  return static_cast<PlugFrame::RunLoopFace*>(s)->owner;
}

// Serves both faces, so asking either one for FUnknown yields the same frame pointer. A refusal
// nulls *obj and leaves the count alone.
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
// Only counts: reaching zero destroys nothing here.
uint32_t release(void* s) {
  return --self(s)->refs;
}
tresult resizeView(void* s, IPlugView* view, ViewRect* r) {
  PlugFrame* f = self(s);
  if (r == nullptr || view == nullptr) return kInvalidArgument;
  // Logged before the result is chosen, so refused requests appear in resizes too.
  f->resizes.push_back(*r);
  if (f->resizeResult != kResultOk) return f->resizeResult;
  switch (f->answer) {
    case PlugFrame::ResizeAnswer::inside:
      view->lpVtbl->onSize(view, r);
      break;
    case PlugFrame::ResizeAnswer::later:
      // The queue owns this reference until AnswerResizes or the destructor releases it.
      view->lpVtbl->addRef(view);
      f->pending.push_back({view, *r});
      break;
    case PlugFrame::ResizeAnswer::never:
      break;
  }
  return kResultOk;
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
  // Refusing before addRef means a refused handler gains no reference and is not counted in
  // registered.
  if (f->registerTimerResult != kResultOk) return f->registerTimerResult;
  h->lpVtbl->addRef(h);
  f->timers.push_back({h, ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)});
  f->registered++;
  return kResultOk;
}
tresult unregisterTimer(void* s, ITimerHandler* h) {
  PlugFrame* f = ownerOf(s);
  // Removes one entry per call: a handler registered twice has two entries with a reference each,
  // and needs two calls.
  auto it = std::find_if(f->timers.begin(), f->timers.end(),
                         [h](const PlugFrame::Timer& t) { return t.handler == h; });
  if (it == f->timers.end()) return kResultFalse;
  f->timers.erase(it);
  f->unregistered++;
  if (f->deferRelease && f->roundDepth > 0) {
    f->deferred.push_back(h);
  } else {
    h->lpVtbl->release(h);
  }
  return kResultOk;
}

const IPlugFrameVtbl kFrameTable = {qi, addRef, release, resizeView};
const IRunLoopVtbl kRunLoopTable = {
    rlQi,          rlAddRef,       rlRelease, registerEventHandler, unregisterEventHandler,
    registerTimer, unregisterTimer};

bool registeredNow(const PlugFrame& f, ITimerHandler* h) {
  return std::any_of(f.timers.begin(), f.timers.end(),
                     [h](const PlugFrame::Timer& t) { return t.handler == h; });
}

}  // namespace

PlugFrame::PlugFrame() : IPlugFrame{&kFrameTable}, runLoop{&kRunLoopTable, this} {}

PlugFrame::~PlugFrame() {
  for (auto& p : pending) p.view->lpVtbl->release(p.view);
}

std::vector<tresult> PlugFrame::AnswerResizes() {
  std::vector<tresult> results;
  // Emptying the queue first lets onSize call resizeView again: the new request waits in pending
  // for the next AnswerResizes instead of changing the vector being walked.
  auto answers = std::move(pending);
  pending.clear();
  for (auto& p : answers) {
    results.push_back(p.view->lpVtbl->onSize(p.view, &p.rect));
    p.view->lpVtbl->release(p.view);
  }
  return results;
}

void PlugFrame::round(const std::vector<ITimerHandler*>& handlers) {
  ++roundDepth;
  // A timer unregistered earlier in this round is not called again. The loop
  // takes no extra reference for the call: without deferRelease, a timer
  // unregistered inside its own onTimer loses the loop's reference there.
  for (ITimerHandler* h : handlers) {
    if (registeredNow(*this, h)) h->lpVtbl->onTimer(h);
  }
  // Rounds can nest, for instance when an onTimer calls Tick. The inner round brings the depth
  // from 2 to 1 and releases nothing; the outer one reaches 0 and does.
  if (--roundDepth == 0) {
    for (ITimerHandler* h : deferred) h->lpVtbl->release(h);
    deferred.clear();
  }
}

void PlugFrame::Tick(int times) {
  for (int i = 0; i < times; ++i) {
    // A copy, because onTimer may register or unregister timers and so change the list. A timer
    // added during a round is first called in the next one.
    std::vector<ITimerHandler*> current;
    for (auto& t : timers) current.push_back(t.handler);
    round(current);
  }
}

bool PlugFrame::RunFor(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + limit;
  while (true) {
    // Tested before the limit, so a condition met by the last round still counts as success when
    // time has run out.
    if (done && done()) return true;
    const auto now = clock::now();
    if (now >= end) return false;
    auto next = end;
    for (auto& t : timers) next = std::min(next, t.due);
    if (next > now) {
      std::this_thread::sleep_until(next);
      continue;
    }
    std::vector<ITimerHandler*> due;
    for (auto& t : timers) {
      if (t.due <= now) {
        due.push_back(t.handler);
        // Counted from now rather than from the old due time, so a late loop does not catch up: a
        // 10 ms timer due at 100 and seen at 135 fires once, then is due at 145. A period of 0
        // becomes 1 ms, or it would be due again without any sleep.
        t.due = now + std::chrono::milliseconds(std::max<uint64_t>(t.milliseconds, 1));
      }
    }
    round(due);
  }
}

vst3::tresult SetContentScale(vst3::IPlugView* view, float factor) {
  void* obj = nullptr;
  if (view->lpVtbl->queryInterface(view, vst3::kIPlugViewContentScaleSupportIID.data(), &obj) !=
      vst3::kResultOk) {
    return vst3::kNoInterface;
  }
  auto* scale = static_cast<vst3::IPlugViewContentScaleSupport*>(obj);
  const vst3::tresult r = scale->lpVtbl->setContentScaleFactor(scale, factor);
  scale->lpVtbl->release(scale);
  return r;
}

}  // namespace kestrel::testhost
