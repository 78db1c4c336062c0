// The process context every ProcessAudio receives.
//
// The members declared here are what effects rely on; the framework's
// process call owns and fills the rest (change slots, transport, event
// queues, bus views) and may add members below the marked line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "midi/event.h"
#include "midi/event_queue.h"

namespace kestrel::param {
class Registry;
}
namespace kestrel::bus {
struct Info;
class Configuration;
}  // namespace kestrel::bus

namespace kestrel::process {

// One channel of 32-bit samples (borrowed from the host's buffers).
using Channel = std::span<float>;

// One point of a host parameter queue, as the host sent it.
struct ParameterChange {
  uint32_t ParamID = 0;
  double Value = 0;
  int64_t SampleOffset = 0;
};

// The host's transport for the current block (or chunk).
struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  double ProjectTimeMusic = 0;
  double BarPositionMusic = 0;
  double CycleStartMusic = 0;
  double CycleEndMusic = 0;
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;
  int32_t SamplesToNextClock = 0;
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;
};

// Fills `out` with the transport of the chunk that starts `offset` samples
// into the block, from the host's record `source` (null when the host gave
// none).
using TransportFill = void (*)(TransportInfo& out, const void* source, int64_t offset,
                               double sampleRate);

// The channels of one bus.
struct BusBuffers {
  std::vector<Channel> Channels;
  const bus::Info* BusInfo = nullptr;
};

class Context;

// Per-bus views of the context's channels.
struct MultiBusView {
  Context* Ctx = nullptr;
  std::vector<BusBuffers> InputBuses;
  std::vector<BusBuffers> OutputBuses;
  const bus::Configuration* BusConfig = nullptr;
};

class Context {
 public:
  // All channels of all mapped input and output buses, bus by bus.
  std::vector<Channel> Input;
  std::vector<Channel> Output;
  double SampleRate = 0;
  param::Registry* params = nullptr;

  // numSamples when set; else the first input channel's length when there is
  // one and it is not empty; else the first output channel's; else 0.
  int64_t NumSamples() const {
    if (hasNumSamples) return numSamples;
    return lengthOfChannels();
  }

  int64_t numSamples = 0;
  bool hasNumSamples = false;
  // Every channel of Input and Output holds exactly NumSamples() samples.
  // The framework's process call promises it for the context it makes (and
  // sets it then); a context made elsewhere does not, and an effect that
  // needs the lengths measures the channels.
  bool channelsHoldNumSamples = false;

  // ---- framework-owned state below ----

  // NumSamples without numSamples.
  int64_t lengthOfChannels() const;

  // Per-bus views; null until bus views are attached.
  MultiBusView* Buses = nullptr;
  std::unique_ptr<MultiBusView> busViews;

  std::vector<float> workBuffer;
  std::vector<float> tempBuffer;
  std::vector<float> sampleIn;
  std::vector<float> sampleOut;

  // Change slots: the capacity is fixed when the context is made.
  std::vector<ParameterChange> paramChanges;
  // Merge scratch for the stable sort (same capacity as the slots).
  std::vector<ParameterChange> sortScratch;
  // Counters; the UI thread may zero them while the audio thread works.
  std::atomic<int64_t> changeCount{0};
  std::atomic<int64_t> coalescedCount{0};
  std::atomic<int64_t> droppedCount{0};

  // The host's transport for the current block or chunk. Made from the
  // host's record on the first call in each chunk, since most effects never
  // ask. Audio thread only (inside ProcessAudio).
  const TransportInfo& Transport() {
    if (!transportReady) {
      if (transportFill != nullptr) {
        transportFill(transport, transportSource, transportOffset, SampleRate);
      } else {
        transport = TransportInfo{};
      }
      transportReady = true;
    }
    return transport;
  }

  // What Transport reads: set by the process call for every block and chunk.
  TransportInfo transport;
  TransportFill transportFill = nullptr;
  const void* transportSource = nullptr;
  int64_t transportOffset = 0;
  bool transportReady = false;

  midi::EventBuffer eventBuffer;
  std::vector<midi::Event> eventScratch;
  std::vector<midi::Event> dispatchScratch;

  // A context for `maxBlockSize` samples with `changeSlots` change slots.
  Context(int32_t maxBlockSize, int32_t changeSlots, param::Registry* registry);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // One input view per audio input bus and one output view per audio output
  // bus of `config`; the channel lists get room for every channel.
  void AttachBusViews(const bus::Configuration& config);

  // The number of filled change slots.
  int64_t ChangeCount() const { return changeCount.load(std::memory_order_relaxed); }
  void ResetCounters() {
    changeCount.store(0, std::memory_order_relaxed);
    coalescedCount.store(0, std::memory_order_relaxed);
    droppedCount.store(0, std::memory_order_relaxed);
  }
  // Stable sort of the filled slots by sample offset (equal offsets keep
  // their arrival order). Allocates nothing.
  void SortParameterChanges();
  // SetNormalized on the parameter with the change's id, when registered.
  void ApplyParameterChange(const ParameterChange& change) const;
};

// Number of change slots for a maximum block size: at least 128, at most
// 16384.
int32_t ChangeSlotsFor(int32_t maxBlockSize);

}  // namespace kestrel::process
