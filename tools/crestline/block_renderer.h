// Runs an instance block by block over stereo buffers, delivering parameter
// automation through IParameterChanges at the exact sample offset inside the
// block that contains each point, and a process context that advances with
// the rendered samples.
#pragma once

#include <cstdint>
#include <vector>

#include "../common/host_objects.h"
#include "../common/instance.h"

namespace kestrel::tools {

struct AutomationPoint {
  vst3::ParamID id = 0;
  int64_t sample = 0;  // absolute position in the render
  double value = 0;    // normalised
};

class BlockRenderer {
 public:
  // `instance` must already be processing at `sampleRate` with blocks of at
  // most `maxBlock` samples. Points are delivered in sample order; points at
  // the same sample keep their given order.
  BlockRenderer(Instance& instance, double sampleRate, int32_t maxBlock,
                std::vector<AutomationPoint> points, int32_t processMode);
  ~BlockRenderer();
  BlockRenderer(const BlockRenderer&) = delete;
  BlockRenderer& operator=(const BlockRenderer&) = delete;

  // Processes n (<= maxBlock) samples of stereo input into stereo output;
  // throws Failure when the plug-in's process call fails.
  void Run(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

  int64_t position() const { return position_; }
  // Automation points that lay beyond the rendered samples.
  size_t undeliveredPoints() const { return points_.size() - next_; }

 private:
  Instance& instance_;
  double sampleRate_;
  int32_t maxBlock_;
  int32_t processMode_;
  std::vector<AutomationPoint> points_;
  size_t next_ = 0;
  int64_t position_ = 0;

  ParameterChanges* inChanges_;
  ParameterChanges* outChanges_;
  EventList* inEvents_;
  EventList* outEvents_;
  vst3::ProcessContext context_{};
  std::vector<vst3::AudioBusBuffers> inputs_, outputs_;
  std::vector<std::vector<float*>> inPtrs_, outPtrs_;
  std::vector<float> silence_, scratch_;
};

}  // namespace kestrel::tools
