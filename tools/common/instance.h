// One plug-in instance driven as a host drives it: createInstance,
// initialize with a host context, the edit controller (the component itself
// or a separate controller class), the component handler, bus and parameter
// queries, program lists, states, and the processing lifecycle. Everything
// goes through the interface tables; the destructor undoes what was done, in
// reverse order, and releases every reference.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_objects.h"
#include "module.h"

namespace kestrel::tools {

struct BusDescription {
  int32_t mediaType = 0;
  int32_t direction = 0;
  int32_t index = 0;
  std::string name;
  int32_t channels = 0;
  int32_t busType = 0;
  uint32_t flags = 0;
};

struct ParameterDescription {
  vst3::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  int32_t stepCount = 0;
  double defaultValue = 0;
  int32_t unitId = 0;
  int32_t flags = 0;
};

struct ProgramList {
  int32_t id = 0;
  std::string name;
  std::vector<std::string> programs;
};

// The name of a result code ("kResultFalse"), or "result N" for another value.
std::string ResultText(vst3::tresult r);

class Instance {
 public:
  Instance(const Module& module, const ClassDescription& cls);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const ClassDescription& cls() const { return cls_; }
  // The edit controller (the component itself or a separate one), or null.
  vst3::IEditController* controller() const { return controller_; }
  bool separateController() const { return separateController_; }

  std::vector<BusDescription> Buses(int32_t mediaType, int32_t direction) const;
  std::vector<ParameterDescription> Parameters() const;
  std::optional<ParameterDescription> FindParameter(vst3::ParamID id) const;
  std::vector<ProgramList> ProgramLists() const;
  uint32_t LatencySamples() const;
  uint32_t TailSamples() const;

  // Controller services.
  std::string ValueToString(vst3::ParamID id, double normalized) const;
  bool StringToValue(vst3::ParamID id, const std::string& text, double* normalized) const;
  double ToPlain(vst3::ParamID id, double normalized) const;
  double ToNormalized(vst3::ParamID id, double plain) const;
  double GetNormalized(vst3::ParamID id) const;
  // Throws Failure when the controller refuses the value.
  void SetNormalized(vst3::ParamID id, double normalized);

  // Selects factory program `index` of the first program list through its
  // program-change parameter.
  void SelectProgram(int32_t index);

  // The component's state; throws Failure when getState fails.
  std::string GetState();
  // setState on the component, then setComponentState on the controller.
  void SetState(const std::string& bytes);
  // The controller's own state (getState on the controller), and setState on
  // it; throw Failure when the plug-in refuses. Without a controller the
  // state is empty and setting it does nothing.
  std::string GetControllerState();
  void SetControllerState(const std::string& bytes);
  // The name of the program the program-change parameter selects, or empty.
  std::string CurrentProgramName() const;

  // Stereo-in/stereo-out processing setup and start; throws Failure when the
  // plug-in refuses a step.
  void StartProcessing(double sampleRate, int32_t maxBlock, int32_t processMode);
  void StopProcessing();
  vst3::tresult Process(vst3::ProcessData& data);
  int32_t inputChannels() const { return inputChannels_; }
  int32_t outputChannels() const { return outputChannels_; }

 private:
  void teardown();

  ClassDescription cls_;
  HostApplication* host_ = nullptr;
  ComponentHandler* handler_ = nullptr;
  vst3::IComponent* component_ = nullptr;
  vst3::IAudioProcessor* processor_ = nullptr;
  vst3::IEditController* controller_ = nullptr;
  vst3::IUnitInfo* units_ = nullptr;
  bool componentInitialized_ = false;
  bool controllerInitialized_ = false;
  bool separateController_ = false;
  bool active_ = false;
  bool processing_ = false;
  int32_t inputChannels_ = 0;
  int32_t outputChannels_ = 0;
};

}  // namespace kestrel::tools
