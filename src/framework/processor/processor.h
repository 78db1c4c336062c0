// The contract every effect implements, its optional capabilities, and the
// framework base effects build on. The component looks a capability up (with
// dynamic_cast) at the moment it needs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/io.h"

namespace kestrel::param {
class Registry;
}
namespace kestrel::bus {
class Configuration;
}
namespace kestrel::process {
class Context;
}

namespace kestrel::framework {

class Processor {
 public:
  virtual ~Processor() = default;
  virtual bus::Configuration* GetBuses() = 0;
  virtual int32_t GetLatencySamples() = 0;
  virtual param::Registry* GetParameters() = 0;
  virtual int32_t GetTailSamples() = 0;
  virtual Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  virtual void ProcessAudio(process::Context& context) = 0;
  virtual Error SetActive(bool active) = 0;
};

// One traced host call.
struct HostCall {
  std::string Method;
  std::array<int64_t, 3> Int{};
  double Float = 0;
};

class HostCallObserver {
 public:
  virtual ~HostCallObserver() = default;
  virtual void ObserveHostCall(const HostCall& call) = 0;
};

class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  virtual Error Terminate() = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  virtual Error SetProcessing(bool state) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
};

class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  virtual Error SaveCustomState(io::Writer& writer) = 0;
  virtual Error LoadCustomState(io::Reader& reader) = 0;
};

// What an effect with factory programs returns from FactoryPrograms().
struct FactoryProgramList {
  int32_t ID = 0;
  std::string Name;
  uint32_t ParameterID = 0;
  std::vector<std::string> Names;
  int32_t DefaultIndex = 0;
};

class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  virtual FactoryProgramList FactoryPrograms() = 0;
  virtual void ApplyFactoryProgram(int32_t index) = 0;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  // (parameter id, found)
  virtual std::pair<uint32_t, bool> MIDIControllerAssignment(int32_t bus, int32_t channel,
                                                             int32_t controller) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  virtual int32_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

// A processor whose ProcessAudio reads process::Context::Transport(). Only
// for such a processor does the component ask the host (with
// IProcessContextRequirements) for the fields of its process context the
// transport is made of; a host may leave the fields nobody asked for unset.
class TransportReader {
 public:
  virtual ~TransportReader() = default;
};

class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  virtual Error LoadEditorState(io::Reader& reader) = 0;
  virtual Error SaveEditorState(io::Writer& writer) = 0;
};

// The framework base: a parameter registry, a bus configuration (stereo
// unless one is given), the sample rate and three optional hooks.
class BaseProcessor : public Processor {
 public:
  explicit BaseProcessor(std::unique_ptr<bus::Configuration> buses = nullptr);
  ~BaseProcessor() override;

  bus::Configuration* GetBuses() override;
  int32_t GetLatencySamples() override { return 0; }
  param::Registry* GetParameters() override;
  int32_t GetTailSamples() override { return 0; }
  Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  Error SetActive(bool active) override;

  double sampleRate() const { return sampleRate_; }
  void setSampleRate(double rate) { sampleRate_ = rate; }

  std::function<Error(double, int32_t)> onInitialize;
  std::function<Error(bool)> onSetActive;
  std::function<void()> onReset;

 protected:
  std::unique_ptr<param::Registry> params_;
  std::unique_ptr<bus::Configuration> buses_;
  double sampleRate_ = 0;
};

}  // namespace kestrel::framework
