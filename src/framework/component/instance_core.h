// The core interface behind every instance. The bridge functions call these
// operations; the framework's component implements them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "framework/processor/processor.h"

namespace kestrel::vst3 {
struct ProcessData;
}

namespace kestrel::framework {

struct BusInfo {
  int32_t MediaType = 0;
  int32_t Direction = 0;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = 0;
  uint32_t Flags = 0;
};

struct ParameterInfo {
  uint32_t ID = 0;
  std::string Title;
  std::string ShortTitle;
  std::string Units;
  int32_t StepCount = 0;
  double DefaultValue = 0;
  int32_t UnitID = 0;
  int32_t Flags = 0;
};

struct ProcessSetup {
  int32_t ProcessMode = 0;
  int32_t SymbolicSampleSize = 0;
  int32_t MaxSamplesPerBlock = 0;
  double SampleRate = 0;
};

// The factory program list as the host sees it.
struct ProgramListView {
  int32_t ID = 0;
  std::string Name;
  std::vector<std::string> Names;
};

// Notifications from the core to the host's component handler; implemented by
// the instance's registry entry.
class HostNotifier {
 public:
  virtual ~HostNotifier() = default;
  virtual void notifyParamBeginEdit(uint32_t id) = 0;
  virtual void notifyParamPerformEdit(uint32_t id, double value) = 0;
  virtual void notifyParamEndEdit(uint32_t id) = 0;
  virtual void notifyLatencyChanged() = 0;
  // The host should re-read every parameter value (restartComponent with
  // kParamValuesChanged). UI thread only.
  virtual void notifyParamValuesChanged() {}
  virtual Error markEditorDirty() = 0;
};

class InstanceCore {
 public:
  virtual ~InstanceCore() = default;

  virtual Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) = 0;
  virtual Error CanProcessSampleSize(int32_t size) = 0;
  virtual Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index) = 0;
  virtual int32_t GetBusCount(int32_t mediaType, int32_t direction) = 0;
  virtual Result<BusInfo> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) = 0;
  virtual std::array<uint8_t, 16> GetControllerClassID() = 0;
  virtual uint32_t GetLatencySamples() = 0;
  // IProcessContextRequirements: the vst3::kNeed* flags of the fields of the
  // host's process context this instance reads. Any thread; it depends only
  // on what the processor is, so it never changes.
  virtual uint32_t GetProcessContextRequirements() = 0;
  virtual uint32_t GetTailSamples() = 0;
  virtual double GetParamNormalized(uint32_t id) = 0;
  virtual Result<std::string> GetParamStringByValue(uint32_t id, double value) = 0;
  virtual Result<double> GetParamValueByString(uint32_t id, std::string_view text) = 0;
  virtual int32_t GetParameterCount() = 0;
  virtual Result<ParameterInfo> GetParameterInfo(int32_t index) = 0;
  virtual Error GetRoutingInfo(void* in, void* out) = 0;
  virtual Result<std::vector<uint8_t>> GetState() = 0;
  virtual Error Initialize(void* hostContext) = 0;
  virtual double NormalizedParamToPlain(uint32_t id, double value) = 0;
  virtual double PlainParamToNormalized(uint32_t id, double value) = 0;
  virtual Error Process(vst3::ProcessData* data) = 0;
  // Audio thread. The process call as the host sees it: true when Process
  // would have returned no error. The bridge makes this call on every block,
  // and the framework's component answers it without an Error to make and
  // destroy. Every core gives its own, so that the bridge's call is a plain
  // one.
  virtual bool ProcessForHost(vst3::ProcessData* data) = 0;
  virtual Error SetActive(bool state) = 0;
  virtual Error SetProcessing(bool state) = 0;
  virtual Error SetBusArrangements(std::span<const uint64_t> inputs,
                                   std::span<const uint64_t> outputs) = 0;
  virtual Error SetComponentHandler(void* handler) = 0;
  virtual Error SetComponentState(std::span<const uint8_t> bytes) = 0;
  virtual Error SetIOMode(int32_t mode) = 0;
  virtual Error SetParamNormalized(uint32_t id, double value) = 0;
  virtual Error SetState(std::span<const uint8_t> bytes) = 0;
  virtual Error SetupProcessing(const ProcessSetup* setup) = 0;
  virtual Error Terminate() = 0;

  // What the bridge asks of the framework's component beyond the host
  // operations; a plain test component keeps the defaults.
  virtual framework::Processor* processor() { return nullptr; }
  // Passes a traced call to the observer, if any.
  virtual void traceHostCall(const framework::HostCall& call) { (void)call; }
  // The factory program list, or null when the instance has none.
  virtual const ProgramListView* programList() { return nullptr; }
  // Back reference to the registry entry, for notifications.
  virtual void setNotifier(HostNotifier* notifier) { (void)notifier; }
  // UI thread; never waits. Delivers the host notifications that the audio
  // thread left pending (a block that applied a program asks the host to
  // re-read the parameter values). Every controller call does this first;
  // a timer on the UI thread (the editor's) may call it between them.
  virtual void DeliverPendingNotifications() {}
};

}  // namespace kestrel::framework
