#include "lv2/ui/idle_timers.h"

#include <utility>
#include <vector>

namespace kestrel::lv2::ui {

uint64_t IdleTimers::Start(std::chrono::nanoseconds period, framework::EditorTick tick,
                           Clock::time_point now) {
  const uint64_t handle = next_++;
  timers_.emplace(handle, timer{period, now + period, std::move(tick)});
  return handle;
}

void IdleTimers::Cancel(uint64_t handle) {
  // Moved out first: the tick may own what calls Cancel.
  auto node = timers_.extract(handle);
}

void IdleTimers::Clear() {
  std::map<uint64_t, timer> gone;
  gone.swap(timers_);
}

void IdleTimers::RunDue(Clock::time_point now) {
  std::vector<uint64_t> due;
  for (const auto& [handle, t] : timers_) {
    if (t.due <= now) due.push_back(handle);
  }
  for (uint64_t handle : due) {
    auto it = timers_.find(handle);
    if (it == timers_.end()) continue;  // cancelled by an earlier tick
    timer& t = it->second;
    t.due += t.period;
    if (t.due <= now) t.due = now + t.period;
    // A copy: the tick may cancel its own timer.
    const framework::EditorTick tick = t.tick;
    tick();
  }
}

}  // namespace kestrel::lv2::ui
