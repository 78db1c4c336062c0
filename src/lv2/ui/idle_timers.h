// The editor's timers of one UI instance. An LV2 UI has no run loop of its
// own and starts no thread: the host drives it through ui:idleInterface, and
// each idle call runs the ticks that are due.
//
// Thread contract: UI thread (inside the host's UI calls).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>

#include "framework/editor/context.h"

namespace kestrel::lv2::ui {

class IdleTimers {
 public:
  using Clock = std::chrono::steady_clock;

  // A timer whose first tick is due one period after `now`; returns its
  // handle (counted from 1, never reused).
  uint64_t Start(std::chrono::nanoseconds period, framework::EditorTick tick,
                 Clock::time_point now);
  // Stops the timer; an unknown or stopped handle does nothing.
  void Cancel(uint64_t handle);
  void Clear();
  // Runs every tick that is due at `now` once, in start order. A tick may
  // start and cancel timers, its own too; one started meanwhile is not due
  // before its period. A timer that fell behind (idle calls further apart
  // than its period) runs once and is due again a period after `now`.
  void RunDue(Clock::time_point now);
  size_t Count() const { return timers_.size(); }

 private:
  struct timer {
    std::chrono::nanoseconds period;
    Clock::time_point due;
    framework::EditorTick tick;
  };
  std::map<uint64_t, timer> timers_;
  uint64_t next_ = 1;
};

}  // namespace kestrel::lv2::ui
