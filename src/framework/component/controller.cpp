// Controller-side parameter services: the component is its own controller.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "framework/component/component_impl.h"
#include "framework/param/parameter.h"
#include "vst3/errors.h"

namespace kestrel::framework {

namespace {

// How long a controller selection waits for the audio thread to take it
// before the host's notification is left for a later call: a few blocks of
// a running host. Some hosts keep the audio thread from running while they
// call the controller; the bound keeps their UI from stalling.
constexpr std::chrono::milliseconds kProgramWait{100};

}  // namespace

int32_t componentImpl::GetParameterCount() {
  trace("IEditController.getParameterCount");
  const param::Registry* reg = registry();
  return reg ? reg->Count() : 0;
}

Result<ParameterInfo> componentImpl::GetParameterInfo(int32_t index) {
  trace("IEditController.getParameterInfo", index);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->GetByIndex(index) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  ParameterInfo info;
  info.ID = p->ID;
  info.Title = p->Name;
  info.ShortTitle = p->ShortName;
  info.Units = p->Unit;
  info.StepCount = p->StepCount;
  info.DefaultValue = p->DefaultValue;
  info.UnitID = p->UnitID;
  info.Flags = static_cast<int32_t>(p->Flags);
  return info;
}

Result<std::string> componentImpl::GetParamStringByValue(uint32_t id, double value) {
  trace("IEditController.getParamStringByValue", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  return p->FormatValue(value);
}

Result<double> componentImpl::GetParamValueByString(uint32_t id, std::string_view text) {
  trace("IEditController.getParamValueByString", id);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  return p->ParseValue(text);
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double value) {
  trace("IEditController.normalizedParamToPlain", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  return p ? p->Denormalize(value) : value;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double value) {
  trace("IEditController.plainParamToNormalized", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  return p ? p->Normalize(value) : value;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  deliverValuesChanged();
  const param::Registry* reg = registry();
  const double value = reg ? reg->GetNormalized(id).first : 0;
  trace("IEditController.getParamNormalized", id, 0, 0, value);
  return value;
}

Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  trace("IEditController.setParamNormalized", id, 0, 0, value);
  if (programs_ && id == programs_->parameterID()) return selectProgram(value);
  deliverValuesChanged();
  const param::Registry* reg = registry();
  param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  if (!std::isfinite(value)) return {};
  const double clamped = std::clamp(value, 0.0, 1.0);
  p->SetNormalized(clamped);
  if (auto* c = dynamic_cast<framework::ControllerParameterProcessor*>(processor_.get())) {
    c->ControllerParameterChanged(id, clamped);
  }
  return {};
}

// The program's values replace the other parameters' inside the component;
// the host is told so that it re-reads them. A selection left for the audio
// thread is waited for, briefly, so that a host reading values right after
// this call sees the program's.
Error componentImpl::selectProgram(double value) {
  // A program applied earlier on the audio thread is told together with
  // this one: one notification per call at most.
  bool tell = programs_->takeValuesChanged();
  Result<factoryPrograms::controllerSelection> sel = programs_->selectFromController(value);
  if (sel.ok()) {
    switch (sel.value.result) {
      case factoryPrograms::outcome::applied:
        tell = true;
        break;
      case factoryPrograms::outcome::pending:
        // On a timeout the audio thread's flag carries the notification to
        // a later call.
        if (processThread_.load(std::memory_order_relaxed) != std::this_thread::get_id() &&
            programs_->awaitTaken(sel.value.ticket, kProgramWait)) {
          tell = programs_->takeValuesChanged() || tell;
        }
        break;
      case factoryPrograms::outcome::unchanged:
        break;
    }
  }
  if (tell && notifier_ != nullptr) notifier_->notifyParamValuesChanged();
  return sel.err;
}

void componentImpl::deliverValuesChanged() {
  if (programs_ && programs_->takeValuesChanged() && notifier_ != nullptr) {
    notifier_->notifyParamValuesChanged();
  }
}

}  // namespace kestrel::framework
