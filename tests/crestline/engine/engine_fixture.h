// A small harness for driving the engine: the nine parameters with the
// clipper's ranges, set from plain values, and stereo buffers wired into a
// process context.
#pragma once

#include <array>
#include <vector>

#include "crestline/engine/engine.h"
#include "crestline/processor.h"
#include "crestline/tables.h"
#include "framework/param/parameter.h"
#include "framework/process/context.h"

namespace kestrel::crestline::enginetest {

struct Controls {
  std::array<param::Parameter, 9> params;
  std::array<param::Parameter*, 9> ptrs{};
  // As a processor's audio thread keeps it: the settings are made again only
  // after a control moved, so the sessions whose controls move between
  // blocks run through the cache.
  mutable SettingsCache cache;

  explicit Controls(const std::array<double, 9>& plain) {
    for (int id = 0; id < 9; ++id) {
      params[id].ID = id;
      params[id].Min = controls[id].min;
      params[id].Max = controls[id].max;
      params[id].StepCount = static_cast<int32_t>(controls[id].steps);
      ptrs[id] = &params[id];
    }
    Set(plain);
  }
  void Set(const std::array<double, 9>& plain) {
    for (int id = 0; id < 9; ++id) SetPlain(id, plain[id]);
  }
  void SetPlain(int id, double plain) {
    params[id].SetNormalized((plain - controls[id].min) / (controls[id].max - controls[id].min));
  }
  void SetNormalized(int id, double v) { params[id].SetNormalized(v); }
};

// Runs one block through ProcessAudio; returns the outputs (left, right).
inline std::array<std::vector<float>, 2> RunBlock(Engine* engine, const Controls& c,
                                                  std::vector<float> left,
                                                  std::vector<float> right) {
  std::array<std::vector<float>, 2> out{std::vector<float>(left.size(), 0.7f),
                                        std::vector<float>(right.size(), 0.7f)};
  process::Context ctx(512, 128, nullptr);
  ctx.Input = {process::Channel(left), process::Channel(right)};
  ctx.Output = {process::Channel(out[0]), process::Channel(out[1])};
  ctx.numSamples = static_cast<int64_t>(left.size());
  ctx.hasNumSamples = true;
  ProcessAudio(engine, c.ptrs, c.cache, ctx);
  return out;
}

inline std::array<std::vector<float>, 2> RunBlock(Engine& engine, const Controls& c,
                                                  const std::vector<float>& mono) {
  std::vector<float> neg(mono.size());
  for (size_t i = 0; i < mono.size(); ++i) neg[i] = -0.5f * mono[i];
  return RunBlock(&engine, c, mono, neg);
}

}  // namespace kestrel::crestline::enginetest
