/*
 * Gives a plug-in editor the host objects it calls back into, and drives the editor's view through
 * its life. Static function tables receive the plug-in's calls, recover the owning ViewFrame from
 * the face they were called on and forward to its methods. EditorSession creates the view and
 * hands it the frame before anything else, then attaches it to a window, and undoes these steps in
 * reverse. Timers run only when Tick is called, so the caller sets their pace.
 */
#include "view_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../common/failure.h"
#include "../common/instance.h"

namespace kestrel::tools {

using namespace vst3;

namespace {

// The plug-in sees a face as an interface pointer because lpVtbl is its first member; the owner
// stored behind it leads back to the ViewFrame.
ViewFrame* frameOf(void* self) {
  return static_cast<ViewFrame::FrameFace*>(self)->owner;
}
ViewFrame* loopOf(void* self) {
  return static_cast<ViewFrame::LoopFace*>(self)->owner;
}

tresult frameQuery(void* self, const char* iid, void** obj) {
  return frameOf(self)->query(iid, obj);
}
uint32_t frameAddRef(void* self) {
  return ++frameOf(self)->refs;
}
// Only counts: reaching zero destroys nothing, because the frame belongs to whoever declared it.
// Both faces share the one counter.
uint32_t frameRelease(void* self) {
  return --frameOf(self)->refs;
}
tresult frameResizeView(void* self, IPlugView* view, ViewRect* rect) {
  return frameOf(self)->resizeView(view, rect);
}

tresult loopQuery(void* self, const char* iid, void** obj) {
  return loopOf(self)->query(iid, obj);
}
uint32_t loopAddRef(void* self) {
  return ++loopOf(self)->refs;
}
uint32_t loopRelease(void* self) {
  return --loopOf(self)->refs;
}
// The tool waits on no descriptors: an editor that needs them still gets its timer.
tresult loopRegisterEventHandler(void*, IEventHandler*, int) {
  return kNotImplemented;
}
tresult loopUnregisterEventHandler(void*, IEventHandler*) {
  return kResultFalse;
}
// The requested interval is dropped; each registered timer fires once per Tick whatever period it
// asked for.
tresult loopRegisterTimer(void* self, ITimerHandler* handler, uint64_t) {
  return loopOf(self)->registerTimer(handler);
}
tresult loopUnregisterTimer(void* self, ITimerHandler* handler) {
  return loopOf(self)->unregisterTimer(handler);
}

// The order of entries must match the interface's method order, since the plug-in calls through
// these slots.
const IPlugFrameVtbl kFrameTable = {frameQuery, frameAddRef, frameRelease, frameResizeView};
const IRunLoopVtbl kLoopTable = {loopQuery,
                                 loopAddRef,
                                 loopRelease,
                                 loopRegisterEventHandler,
                                 loopUnregisterEventHandler,
                                 loopRegisterTimer,
                                 loopUnregisterTimer};

}  // namespace

ViewFrame::ViewFrame() : frameFace_{&kFrameTable, this}, loopFace_{&kLoopTable, this} {}

// Reports what is left before releasing the timers, so the counts describe the state the editor
// left.
ViewFrame::~ViewFrame() {
  if (!timers_.empty() || refs != 0) {
    std::fprintf(stderr,
                 "crestline: warning: the editor left %zu timer%s and %u reference%s to the "
                 "host's frame behind\n",
                 timers_.size(), timers_.size() == 1 ? "" : "s", refs, refs == 1 ? "" : "s");
  }
  // A timer left behind loses its reference here, never called again.
  for (ITimerHandler* h : timers_) h->lpVtbl->release(h);
}

tresult ViewFrame::query(const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // FUnknown yields the frame face whichever face was asked, so the plug-in sees one identity for
  // the object, as COM rules require.
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIPlugFrameIID)) {
    ++refs;
    *obj = &frameFace_;
    return kResultOk;
  }
  if (iidEquals(iid, kIRunLoopIID)) {
    ++refs;
    *obj = &loopFace_;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult ViewFrame::resizeView(IPlugView* view, ViewRect* rect) {
  if (view == nullptr || rect == nullptr) return kInvalidArgument;
  // Widened before subtracting: right = 2147483647 with left = -1 would overflow 32 bits.
  const int64_t width = int64_t{rect->right} - rect->left;
  const int64_t height = int64_t{rect->bottom} - rect->top;
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return kInvalidArgument;
  // The host window changes first, so the view never lays itself out for a size the host refused.
  // With no onResize set the request is granted directly.
  if (onResize && !onResize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
    return kResultFalse;
  }
  // The view gets a copy, so onSize cannot change the rectangle the caller passed in.
  ViewRect granted = *rect;
  return view->lpVtbl->onSize(view, &granted);
}

// A handler registered twice is held, referenced and fired twice; unregisterTimer then takes away
// one entry at a time.
tresult ViewFrame::registerTimer(ITimerHandler* handler) {
  if (handler == nullptr) return kInvalidArgument;
  handler->lpVtbl->addRef(handler);
  timers_.push_back(handler);
  return kResultOk;
}

tresult ViewFrame::unregisterTimer(ITimerHandler* handler) {
  auto it = std::find(timers_.begin(), timers_.end(), handler);
  if (it == timers_.end()) return kResultFalse;
  // Erased before the release, because that release may destroy the handler or call back into this
  // frame, and the list must be consistent by then.
  timers_.erase(it);
  handler->lpVtbl->release(handler);
  return kResultOk;
}

void ViewFrame::Tick() {
  // A timer may unregister itself or another one while it runs: fire each
  // one that is still registered, holding a reference for the call.
  const std::vector<ITimerHandler*> round = timers_;
  for (ITimerHandler* h : round) {
    // Compares pointers only, so a handler already unregistered and destroyed in this round is not
    // touched. One registered during the round waits for the next Tick.
    if (std::find(timers_.begin(), timers_.end(), h) == timers_.end()) continue;
    // Unregistering inside onTimer drops the list's reference; this one keeps the handler alive
    // until the call returns.
    h->lpVtbl->addRef(h);
    h->lpVtbl->onTimer(h);
    h->lpVtbl->release(h);
  }
}

EditorSession::EditorSession(IEditController* controller, const std::string& className,
                             ViewFrame& frame)
    : className_(className) {
  if (controller == nullptr) Fail("class \"" + className + "\" has no edit controller");
  view_ = controller->lpVtbl->createView(controller, "editor");
  if (view_ == nullptr) {
    Fail("class \"" + className + "\" has no editor: createView(\"editor\") returned null");
  }
  const tresult supported =
      view_->lpVtbl->isPlatformTypeSupported(view_, kPlatformTypeX11EmbedWindowID);
  if (supported != kResultOk) {
    // Released by hand, since the destructor does not run when a constructor throws.
    view_->lpVtbl->release(view_);
    Fail("the editor of \"" + className + "\" cannot be embedded in an X11 window: " +
         "isPlatformTypeSupported returned " + ResultText(supported));
  }
  // Set before Attach so that the editor can already reach the run loop and ask for a resize while
  // it attaches.
  view_->lpVtbl->setFrame(view_, frame.frame());
}

// Detaches from the window first, then takes the frame away, and only then gives up the reference
// createView returned.
EditorSession::~EditorSession() {
  Remove();
  view_->lpVtbl->setFrame(view_, nullptr);
  view_->lpVtbl->release(view_);
}

ViewRect EditorSession::Size() const {
  // Zeroed first, so a view that writes nothing yields an empty rectangle.
  ViewRect r{};
  view_->lpVtbl->getSize(view_, &r);
  return r;
}

void EditorSession::SetContentScale(double scale) {
  void* obj = nullptr;
  if (view_->lpVtbl->queryInterface(view_, kIPlugViewContentScaleSupportIID.data(), &obj) !=
          kResultOk ||
      obj == nullptr) {
    Fail("the editor of \"" + className_ + "\" cannot scale its content");
  }
  auto* support = static_cast<IPlugViewContentScaleSupport*>(obj);
  const tresult r = support->lpVtbl->setContentScaleFactor(support, static_cast<float>(scale));
  // Released before the result is examined, so the throwing path does not keep the reference.
  support->lpVtbl->release(support);
  if (r != kResultOk) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", scale);
    Fail("the editor of \"" + className_ + "\" refused content scale " + text +
         ": setContentScaleFactor returned " + ResultText(r));
  }
}

void EditorSession::Attach(uint32_t parentWindow) {
  // The window id itself travels in the pointer argument; it is a number, not an address to
  // follow.
  void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(parentWindow));
  const tresult r = view_->lpVtbl->attached(view_, parent, kPlatformTypeX11EmbedWindowID);
  if (r != kResultOk) {
    Fail("the editor of \"" + className_ + "\" did not attach to the window: attached returned " +
         ResultText(r));
  }
  // Set only after success, so removed is never called on a view that did not attach.
  attached_ = true;
}

void EditorSession::Remove() {
  if (!attached_) return;
  // Cleared before the call, so a nested or later Remove, such as the destructor's, does not call
  // removed twice.
  attached_ = false;
  view_->lpVtbl->removed(view_);
}

}  // namespace kestrel::tools
