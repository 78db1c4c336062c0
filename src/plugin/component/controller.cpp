// Controller-side parameter services: the component is its own controller.
#include <algorithm>
#include <cmath>

#include "framework/param/parameter.h"
#include "plugin/component/component_impl.h"
#include "vst3/errors.h"

namespace kestrel::plugin {

int32_t componentImpl::GetParameterCount() {
  trace("IEditController.getParameterCount");
  const param::Registry* reg = registry();
  // Without a registry the component reports no parameters, and the methods below treat each
  // lookup as failed.
  return reg ? reg->Count() : 0;
}

// Takes a position in the registry, not a parameter ID; the host learns the ID from the result and
// uses it in the other calls.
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

// The return type has no room for an error, so an unknown ID gives the value back unchanged.
// PlainParamToNormalized does the same.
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
  const param::Registry* reg = registry();
  const double value = reg ? reg->GetNormalized(id).first : 0;
  // Traced after the lookup, unlike in the other methods, so that the trace can include the
  // result.
  trace("IEditController.getParamNormalized", id, 0, 0, value);
  return value;
}

Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  trace("IEditController.setParamNormalized", id, 0, 0, value);
  // The program parameter is handled first and completely by programs_: the lookup, the finite
  // check, the clamp and the processor notification below are not reached for it.
  if (programs_ && id == programs_->parameterID()) return programs_->selectFromController(value);
  const param::Registry* reg = registry();
  param::Parameter* p = reg ? reg->Get(id) : nullptr;
  if (p == nullptr) return vst3::ErrInvalidArgument;
  // NaN and infinities are ignored but reported as success. The test has to precede the clamp,
  // which would let NaN through. An unknown ID has already been refused by now, whatever the
  // value.
  if (!std::isfinite(value)) return {};
  const double clamped = std::clamp(value, 0.0, 1.0);
  p->SetNormalized(clamped);
  // Notification is optional: the cast gives null when the processor does not implement the
  // interface. The processor is told after the parameter is set and receives the clamped value, so
  // 1.5 arrives as 1.0.
  if (auto* c = dynamic_cast<framework::ControllerParameterProcessor*>(processor_.get())) {
    c->ControllerParameterChanged(id, clamped);
  }
  return {};
}

}  // namespace kestrel::plugin
