// A host IPlugFrame that also answers IRunLoop (as Linux hosts do). Its
// resizeView answers the way real hosts differ (onSize inside the call,
// later, or never); its timers are fired by the test (Tick) or by a small
// event loop of its own (RunFor), and it can refuse timers or defer the
// release of a timer unregistered during a round.
//
// Thread contract: one thread, the test's "UI thread".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class PlugFrame : public vst3::IPlugFrame {
 public:
  PlugFrame();
  ~PlugFrame();
  PlugFrame(const PlugFrame&) = delete;
  PlugFrame& operator=(const PlugFrame&) = delete;

  vst3::IPlugFrame* frame() { return this; }

  // False: queryInterface refuses IRunLoop (a host without a run loop).
  bool offerRunLoop = true;

  // How resizeView is answered when resizeResult is kResultOk.
  enum class ResizeAnswer {
    inside,  // onSize(new size) inside resizeView
    later,   // onSize when the test calls AnswerResizes()
    never,   // never
  };
  ResizeAnswer answer = ResizeAnswer::inside;
  vst3::tresult resizeResult = vst3::kResultOk;
  std::vector<vst3::ViewRect> resizes;  // every request
  // ResizeAnswer::later: calls onSize for every request not answered yet
  // (holding the view meanwhile); returns the onSize results.
  std::vector<vst3::tresult> AnswerResizes();

  struct Timer {
    vst3::ITimerHandler* handler;
    uint64_t milliseconds;
    std::chrono::steady_clock::time_point due{};
  };
  std::vector<Timer> timers;  // registered, each holding one reference
  vst3::tresult registerTimerResult = vst3::kResultOk;
  int registered = 0;
  int unregistered = 0;
  // True: a timer unregistered while a round of ticks runs keeps the loop's
  // reference until the round has ended (as event loops that defer removal
  // do); false: released inside unregisterTimer, even from its own onTimer.
  bool deferRelease = false;

  // Calls onTimer on every registered timer, `times` rounds.
  void Tick(int times = 1);
  // An event loop: fires each timer at its own period until `done` returns
  // true (checked after every round) or `limit` has passed; true when done.
  bool RunFor(std::chrono::milliseconds limit, const std::function<bool()>& done = {});

  // Reference counts of the frame face and the run loop face (shared).
  uint32_t refs = 1;

  struct RunLoopFace {
    const vst3::IRunLoopVtbl* lpVtbl;
    PlugFrame* owner;
  } runLoop;
  vst3::IRunLoop* loop() { return reinterpret_cast<vst3::IRunLoop*>(&runLoop); }

  // Internal, for the table functions.
  struct pendingResize {
    vst3::IPlugView* view;
    vst3::ViewRect rect;
  };
  std::vector<pendingResize> pending;
  int roundDepth = 0;
  std::vector<vst3::ITimerHandler*> deferred;
  // Calls onTimer on each of `handlers` still registered, then releases the
  // timers whose release was deferred (once the outermost round has ended).
  void round(const std::vector<vst3::ITimerHandler*>& handlers);
};

// Sets a view's content scale through its IPlugViewContentScaleSupport face,
// as a host does; kNoInterface when the view has none.
vst3::tresult SetContentScale(vst3::IPlugView* view, float factor);

}  // namespace kestrel::testhost
