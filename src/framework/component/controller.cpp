// Controller-side parameter services: the component is its own controller.
// Each service runs on the UI thread, delivers what the audio thread left
// pending for the host first, and never waits for the audio thread.
#include <algorithm>
#include <cmath>

#include "framework/component/component_impl.h"
#include "framework/param/parameter.h"
#include "vst3/errors.h"

namespace kestrel::framework {

int32_t componentImpl::GetParameterCount() {
  DeliverPendingNotifications();
  trace("IEditController.getParameterCount");
  const param::Registry* reg = registry();
  return reg ? reg->Count() : 0;
}

Result<ParameterInfo> componentImpl::GetParameterInfo(int32_t index) {
  DeliverPendingNotifications();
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
  DeliverPendingNotifications();
  trace("IEditController.getParamStringByValue", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  return p->FormatValue(value);
}

Result<double> componentImpl::GetParamValueByString(uint32_t id, std::string_view text) {
  DeliverPendingNotifications();
  trace("IEditController.getParamValueByString", id);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  return p->ParseValue(text);
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double value) {
  DeliverPendingNotifications();
  trace("IEditController.normalizedParamToPlain", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  return p ? p->Denormalize(value) : value;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double value) {
  DeliverPendingNotifications();
  trace("IEditController.plainParamToNormalized", id, 0, 0, value);
  const param::Registry* reg = registry();
  const param::Parameter* p = reg ? reg->Get(id) : nullptr;
  return p ? p->Normalize(value) : value;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  DeliverPendingNotifications();
  const param::Registry* reg = registry();
  const double value = reg ? reg->GetNormalized(id).first : 0;
  trace("IEditController.getParamNormalized", id, 0, 0, value);
  return value;
}

Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  trace("IEditController.setParamNormalized", id, 0, 0, value);
  if (programs_ && id == programs_->parameterID()) return selectProgram(value);
  DeliverPendingNotifications();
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
// the host is told so that it re-reads them. With processing on, the next
// block applies the selection, and the first UI-thread moment after that
// block (a controller call, the editor's timer) tells the host: this call
// returns at once.
Error componentImpl::selectProgram(double value) {
  // A program applied earlier on the audio thread is told together with
  // this one: one notification per call at most.
  bool tell = programs_->takeValuesChanged();
  Result<factoryPrograms::outcome> sel = programs_->selectFromController(value);
  if (sel.ok() && sel.value == factoryPrograms::outcome::applied) tell = true;
  if (tell && notifier_ != nullptr) notifier_->notifyParamValuesChanged();
  return sel.err;
}

void componentImpl::DeliverPendingNotifications() {
  if (programs_ && programs_->takeValuesChanged() && notifier_ != nullptr) {
    notifier_->notifyParamValuesChanged();
  }
}

}  // namespace kestrel::framework
