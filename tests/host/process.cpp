/*
 * Owns the sample buffers for one process call and assembles the ProcessData that points at them.
 * Tests set the public fields, then call data(), which rewrites the whole structure from their
 * current values.
 */
#include "process.h"

namespace kestrel::testhost {

using namespace vst3;

ProcessBuffers::ProcessBuffers(int32_t inChannels, int32_t outChannels, int32_t n)
    : in(static_cast<size_t>(inChannels), std::vector<float>(static_cast<size_t>(n), 0.0f)),
      out(static_cast<size_t>(outChannels), std::vector<float>(static_cast<size_t>(n), 0.0f)),
      numSamples(n) {
  inPtrs_.reserve(in.size());
  outPtrs_.reserve(out.size());
  // With no state flags set, the tempo and time signature below are present but not marked valid,
  // and the transport is not playing.
  context.state = 0;
  context.sampleRate = 48000;
  context.tempo = 120;
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;
}

ProcessData* ProcessBuffers::data() {
  // Collected afresh because a channel vector resized since the last call may have moved its
  // samples.
  inPtrs_.clear();
  outPtrs_.clear();
  for (auto& c : in) inPtrs_.push_back(c.data());
  for (auto& c : out) outPtrs_.push_back(c.data());
  inBus_.numChannels = static_cast<int32_t>(in.size());
  inBus_.silenceFlags = 0;
  inBus_.channelBuffers32 = inPtrs_.data();
  outBus_.numChannels = static_cast<int32_t>(out.size());
  outBus_.silenceFlags = 0;
  outBus_.channelBuffers32 = outPtrs_.data();
  process.processMode = kRealtime;
  process.symbolicSampleSize = kSample32;
  process.numSamples = numSamples;
  process.numInputs = 1;
  process.numOutputs = 1;
  process.inputs = &inBus_;
  process.outputs = &outBus_;
  process.inputParameterChanges = inputChanges;
  process.outputParameterChanges = outputChanges;
  process.inputEvents = inputEvents;
  process.outputEvents = outputEvents;
  process.processContext = withContext ? &context : nullptr;
  // Points into this object, so it lives no longer than the object does, and the next call
  // overwrites it.
  return &process;
}

void ProcessBuffers::FillInput(float value) {
  for (auto& c : in) std::fill(c.begin(), c.end(), value);
}

}  // namespace kestrel::testhost
