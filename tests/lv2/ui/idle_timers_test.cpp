// The editor's timers run from idle calls: due ticks run once per call, a tick
// may cancel or start timers (its own too) while the run goes on, and a
// timer that fell behind runs once, not once per missed period.
#include "lv2/ui/idle_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kestrel::lv2::ui::IdleTimers;
using namespace std::chrono_literals;

TEST(IdleTimers, RunDueTicksOncePerIdle) {
  IdleTimers timers;
  const auto t0 = IdleTimers::Clock::time_point{};
  std::vector<std::string> ran;
  timers.Start(
      10ms, [&] { ran.push_back("a"); }, t0);
  timers.Start(
      30ms, [&] { ran.push_back("b"); }, t0);

  timers.RunDue(t0 + 9ms);
  EXPECT_TRUE(ran.empty()) << "nothing is due before its period";
  timers.RunDue(t0 + 10ms);
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  // Idle calls 100 ms apart: each timer runs once, and is next due a period
  // after this call.
  timers.RunDue(t0 + 110ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a", "b"}));
  timers.RunDue(t0 + 119ms);
  EXPECT_EQ(ran.size(), 3u);
  timers.RunDue(t0 + 120ms);
  EXPECT_EQ(ran.size(), 4u);
}

TEST(IdleTimers, TicksMayCancelAndStartTimers) {
  IdleTimers timers;
  const auto t0 = IdleTimers::Clock::time_point{};
  std::vector<std::string> ran;
  uint64_t self = 0, later = 0, started = 0;
  // The first tick cancels itself and the third timer, and starts a fourth.
  self = timers.Start(
      10ms,
      [&] {
        ran.push_back("self");
        timers.Cancel(self);
        timers.Cancel(later);
        started = timers.Start(
            10ms, [&] { ran.push_back("new"); }, t0 + 10ms);
      },
      t0);
  timers.Start(
      10ms, [&] { ran.push_back("second"); }, t0);
  later = timers.Start(
      10ms, [&] { ran.push_back("cancelled"); }, t0);

  timers.RunDue(t0 + 10ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"self", "second"}));
  EXPECT_EQ(timers.Count(), 2u);
  timers.RunDue(t0 + 20ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"self", "second", "second", "new"}));

  timers.Cancel(started);
  timers.Cancel(started);  // again: nothing
  timers.Cancel(12345);    // never started: nothing
  EXPECT_EQ(timers.Count(), 1u);
  timers.Clear();
  EXPECT_EQ(timers.Count(), 0u);
  timers.RunDue(t0 + 1s);
  EXPECT_EQ(ran.size(), 4u);
}

}  // namespace
