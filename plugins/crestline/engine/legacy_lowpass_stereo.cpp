/*
 * Reconfigures both channels from a single legacyDesign result, so a changed design clears the
 * histories of both lanes together.
 */
#include "crestline/engine/legacy_lowpass_stereo.h"

namespace kestrel::crestline {

void stereoLegacyLowPass::configure(int newOrder, double cutoff, double fs) {
  std::array<dsp::Coefficients, legacyLowPass::kSections> design, current;
  const int next = legacyDesign(newOrder, cutoff, fs, design);
  for (int i = 0; i < (order + 1) / 2; ++i) current[i] = poles[i].GetCoefficients();
  if (!sameLegacyDesign(order, current, next, design)) {
    for (dsp::StereoSection& s : poles) s.Reset();
  }
  // Stored only after the comparison, which needs the old order.
  order = next;
  for (int i = 0; i < (order + 1) / 2; ++i) poles[i].SetCoefficients(design[i]);
}

}  // namespace kestrel::crestline
