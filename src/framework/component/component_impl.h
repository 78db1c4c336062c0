// componentImpl: the one core object behind every instance. It keeps the
// framework state (bus configuration, the published process context, the
// processing flags, the factory program state) and forwards effect work to
// the effect's Processor.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/published.h"
#include "framework/component/factory_programs.h"
#include "framework/component/instance_core.h"
#include "framework/process/context.h"
#include "framework/processor/processor.h"
#include "midi/event.h"
#include "vst3/abi.h"

namespace kestrel::bus {
class Configuration;
struct Info;
}  // namespace kestrel::bus

namespace kestrel::framework {

// Errors of the process call and of processing setup.
extern const Error ErrNilProcessData;      // "process: nil process data"
extern const Error ErrProcessingNotSetUp;  // "process: processing not set up"
extern const Error
    ErrUnsupportedSampleSize;           // "process: host requested an unsupported sample size"
extern const Error ErrNilProcessSetup;  // "setup processing: nil process setup"
// "setup processing: host requested an unsupported sample size"
extern const Error ErrSetupSampleSize;
// Errors of making the state manager.
extern const Error ErrNoProcessor;  // "component has no processor"
extern const Error ErrNoRegistry;   // "processor has no parameter registry"

// What one direction's channel lists were last mapped from, so that a call
// whose host buses are those of the last call (hosts mostly reuse their
// buffers) leaves the lists as they are. Audio thread only.
struct busMapping {
  struct walkedBus {
    int32_t hostChannels = 0;
    // The channels the bus gave the lists: its channel count when it was
    // mapped, 0 when not. A configuration's channel counts are fixed once it
    // is made, so the count is all that is kept of the bus itself.
    int32_t ownChannels = 0;
    float** hostPointers = nullptr;
  };
  // One entry per bus view, made with the state.
  std::vector<walkedBus> buses;
  // The configuration's activity count loaded before the flags were read.
  // A bus without a shared flag is never remembered.
  uint64_t activity = 0;
  const vst3::AudioBusBuffers* host = nullptr;
  int32_t hostCount = 0;
  int32_t mapped = 0;
  size_t length = 0;
  // The end of the buses walked, in `buses`.
  const walkedBus* walkedEnd = nullptr;
  size_t filled = 0;
  bool valid = false;
};

class componentImpl final : public InstanceCore {
 public:
  explicit componentImpl(std::unique_ptr<framework::Processor> processor);
  ~componentImpl() override;

  // Builds and attaches the factory program state when the processor offers
  // factory programs; a failure leaves the component without programs.
  Error attachFactoryPrograms();

  // --- InstanceCore ---
  Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) override;
  Error CanProcessSampleSize(int32_t size) override;
  Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index) override;
  int32_t GetBusCount(int32_t mediaType, int32_t direction) override;
  Result<BusInfo> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) override;
  std::array<uint8_t, 16> GetControllerClassID() override;
  uint32_t GetLatencySamples() override;
  uint32_t GetProcessContextRequirements() override;
  uint32_t GetTailSamples() override;
  double GetParamNormalized(uint32_t id) override;
  Result<std::string> GetParamStringByValue(uint32_t id, double value) override;
  Result<double> GetParamValueByString(uint32_t id, std::string_view text) override;
  int32_t GetParameterCount() override;
  Result<ParameterInfo> GetParameterInfo(int32_t index) override;
  Error GetRoutingInfo(void* in, void* out) override;
  Result<std::vector<uint8_t>> GetState() override;
  Error Initialize(void* hostContext) override;
  double NormalizedParamToPlain(uint32_t id, double value) override;
  double PlainParamToNormalized(uint32_t id, double value) override;
  Error Process(vst3::ProcessData* data) override;
  bool ProcessForHost(vst3::ProcessData* data) override;
  Error SetActive(bool state) override;
  Error SetProcessing(bool state) override;
  Error SetBusArrangements(std::span<const uint64_t> inputs,
                           std::span<const uint64_t> outputs) override;
  Error SetComponentHandler(void* handler) override;
  Error SetComponentState(std::span<const uint8_t> bytes) override;
  Error SetIOMode(int32_t mode) override;
  Error SetParamNormalized(uint32_t id, double value) override;
  Error SetState(std::span<const uint8_t> bytes) override;
  Error SetupProcessing(const ProcessSetup* setup) override;
  Error Terminate() override;

  framework::Processor* processor() override { return processor_.get(); }
  void traceHostCall(const framework::HostCall& call) override;
  const ProgramListView* programList() override;
  void setNotifier(HostNotifier* notifier) override { notifier_ = notifier; }
  void DeliverPendingNotifications() override;

  // For tests and diagnostics.
  HostNotifier* notifier() const { return notifier_; }
  factoryPrograms* programs() const { return programs_.get(); }
  int32_t maxBlockSize() const { return maxBlockSize_; }
  bool processing() const { return processing_.load(); }
  double sampleRate() const { return std::bit_cast<double>(sampleRateBits_.load()); }

  // Runs `fn` with the published context (for tests; UI thread).
  template <typename Fn>
  void withContext(Fn&& fn) const {
    auto guard = state_.read();
    if (guard) fn(static_cast<const process::Context&>(guard->ctx));
  }

 private:
  // Everything the process call works on, published whole by
  // SetupProcessing so that a running call keeps its own copy alive.
  struct processState {
    // Every block and chunk the process call maps gives each channel the
    // call's (or chunk's) length.
    processState(int32_t maxBlockSize, int32_t changeSlots, param::Registry* registry)
        : ctx(maxBlockSize, changeSlots, registry) {
      ctx.channelsHoldNumSamples = true;
    }
    process::Context ctx;
    busMapping inputMapping;
    busMapping outputMapping;
    // The block's full channel lists while chunks are processed.
    std::vector<process::Channel> chunkInput;
    std::vector<process::Channel> chunkOutput;
    std::vector<process::BusBuffers> chunkInputBuses;
    std::vector<process::BusBuffers> chunkOutputBuses;
    // The first event output bus, if any.
    const bus::Info* noteOutputBus = nullptr;
    // The configuration the bus views were made from (null before setup).
    const bus::Configuration* buses = nullptr;
    // Both mappings valid and every host output bus mapped, as the last call
    // that mapped them left them, at the configuration's activity count
    // usualActivity: the usual call then only compares the host's buses.
    bool usualBuses = false;
    uint64_t usualActivity = 0;
  };

  std::unique_ptr<processState> makeState(int32_t maxBlockSize, int32_t changeSlots,
                                          param::Registry* registry,
                                          const bus::Configuration* buses);
  bus::Configuration* buses() const;
  param::Registry* registry() const;
  // Tells the processor's host call observer, if it has one; without one
  // (the usual case) the process call pays one test, not a call.
  void trace(const char* method, int64_t a = 0, int64_t b = 0, int64_t c = 0, double f = 0) {
    if (hostCallObserver_ != nullptr) [[unlikely]] {
      observe(method, a, b, c, f);
    }
  }
  void observe(const char* method, int64_t a, int64_t b, int64_t c, double f);
  // The process call's trace of `data`.
  [[gnu::noinline, gnu::cold]] void traceProcess(const vst3::ProcessData& data);
  Result<uint64_t> arrangement(int32_t direction, int32_t index) const;

  // How a process call ended: Process makes its Error from it, the host's
  // call only asks whether it is `done`.
  enum class processOutcome : uint8_t { done, nilData, notSetUp, unsupportedSampleSize };
  // The whole process call, inline in both (defined with them).
  [[gnu::always_inline]] inline processOutcome process(vst3::ProcessData* data);

  // The process call's steps.
  // After the block: zeroes host output buses that no processor call wrote.
  void silenceUnmappedOutputs(processState& st, vst3::ProcessData* data);
  // Everything of a call after the context's set-up, for calls the lean path
  // does not take; `events` and `queues` are the host's list counts.
  [[gnu::noinline]] void processBlock(processState& st, vst3::ProcessData* data, int32_t events,
                                      int32_t queues);
  // processBlock for a call that brings `events` (positive) input events:
  // counts the parameter changes, out of line, so that the usual call keeps
  // no count through its own calls.
  [[gnu::noinline]] void processEvents(processState& st, vst3::ProcessData* data, int32_t events);
  // Appends the host's `count` note events to the (emptied) block list.
  void collectEvents(processState& st, vst3::IEventList* list, int32_t count);
  // Fills the change slots from the host's `queues` queues.
  void collectChanges(processState& st, vst3::IParameterChanges* changes, int32_t queues);
  void publishEvents(processState& st, int64_t start, int64_t end);
  void sendOutputNotes(processState& st, vst3::IEventList* list, int64_t start);
  void processChunk(processState& st, vst3::IEventList* outputEvents, int64_t start, int64_t end);
  void applyGroup(processState& st, int64_t first, int64_t last);

  // UI thread. Program selection from the controller.
  Error selectProgram(double value);

  std::unique_ptr<framework::Processor> processor_;
  framework::HostCallObserver* hostCallObserver_ = nullptr;
  // The processor's automation capability, or null: looked up once, not on
  // every group of changes the audio thread applies.
  framework::AutomationParameterProcessor* automationObserver_ = nullptr;
  std::unique_ptr<factoryPrograms> programs_;
  Published<processState> state_;
  std::atomic<bus::Configuration*> busConfig_{nullptr};
  std::atomic<uint64_t> sampleRateBits_{0};
  std::atomic<bool> processing_{false};
  int32_t maxBlockSize_ = 8192;
  bool active_ = false;
  bool terminated_ = false;
  std::mutex mu_;
  HostNotifier* notifier_ = nullptr;
};

}  // namespace kestrel::framework
