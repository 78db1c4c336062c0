// A host IPlugFrame that also answers IRunLoop (as Linux hosts do), with
// timers the test fires by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class PlugFrame : public vst3::IPlugFrame {
 public:
  PlugFrame();
  PlugFrame(const PlugFrame&) = delete;
  PlugFrame& operator=(const PlugFrame&) = delete;

  vst3::IPlugFrame* frame() { return this; }

  // False: queryInterface refuses IRunLoop (a host without a run loop).
  bool offerRunLoop = true;
  // What resizeView returns; when kResultOk and callOnSize is set, the view's
  // onSize is called with the new size inside resizeView (as hosts do).
  vst3::tresult resizeResult = vst3::kResultOk;
  bool callOnSize = true;
  std::vector<vst3::ViewRect> resizes;

  struct Timer {
    vst3::ITimerHandler* handler;
    uint64_t milliseconds;
  };
  std::vector<Timer> timers;  // registered, each holding one reference
  vst3::tresult registerTimerResult = vst3::kResultOk;
  int unregistered = 0;
  // Calls onTimer on every registered timer, `times` rounds.
  void Tick(int times = 1);

  // Reference counts of the frame face and the run loop face (shared).
  uint32_t refs = 1;

  struct RunLoopFace {
    const vst3::IRunLoopVtbl* lpVtbl;
    PlugFrame* owner;
  } runLoop;
  vst3::IRunLoop* loop() { return reinterpret_cast<vst3::IRunLoop*>(&runLoop); }
};

}  // namespace kestrel::testhost
