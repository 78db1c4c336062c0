// The timer object the host's run loop calls: an ITimerHandler whose onTimer
// runs the core tick function registered under `id`. Stopping sets `id` to 0
// first, so a tick the host still delivers afterwards does nothing; the
// object lives until both the run loop and the core have dropped it.
#pragma once

#include <atomic>
#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {

struct PlugView;

struct PlugViewTimer {
  const vst3::ITimerHandlerVtbl* iface;
  vst3::IRunLoop* loop;  // the reference from the interface query, until stopped
  std::atomic<int32_t> references;
  std::atomic<uint64_t> id;  // tick handle; 0 once stopped
};

extern "C" {
// UI thread. Finds the run loop through the view's frame and registers a new
// timer for `tick` every `milliseconds`. Null without a frame or run loop,
// when the host refuses the timer, or when memory is exhausted.
PlugViewTimer* startPlugViewTimer(PlugView* view, uint64_t tick, uint64_t milliseconds);
// UI thread. Unregisters the timer, releases the run loop and drops the
// core's reference.
void stopPlugViewTimer(PlugViewTimer* timer);
}

}  // namespace kestrel::cabi
