// A progress bar on the standard error stream for long renders: it appears
// only when standard error is a terminal and the work has taken more than a
// second, and redraws at most every 100 ms.
#pragma once

#include <chrono>
#include <string>

namespace kestrel::tools {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();

  // done/total of the work; cheap to call often.
  void Update(int64_t done, int64_t total);
  // Removes the bar from the terminal.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  std::string label_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

}  // namespace kestrel::tools
