/*
 * Draws a text bar with an estimate of the time left on standard error, and erases it again.
 * Update decides whether a draw is due; Finish clears the line and may be called repeatedly, as
 * the destructor does after an explicit call.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace kestrel::tools {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(int64_t done, int64_t total) {
  if (!enabled_ || total <= 0) return;
  auto now = Clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  // lastDraw_ has no meaning until the first draw, so shown_ is tested first.
  if (shown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  shown_ = true;
  double frac = double(done) / double(total);
  if (frac > 1) frac = 1;
  constexpr int kWidth = 40;
  int filled = static_cast<int>(frac * kWidth);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = 0;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  // Assumes a steady pace: 10 s spent at 25% gives 10 * 0.75 / 0.25 = 30 s left.
  double eta = frac > 0 ? elapsed * (1 - frac) / frac : 0;
  std::fprintf(stderr, "\r%s [%s] %5.1f%%  %.0fs left ", label_.c_str(), bar, frac * 100, eta);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace kestrel::tools
