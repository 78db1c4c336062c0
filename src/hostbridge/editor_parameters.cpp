/*
 * Gives an editor access to the parameters of an instance it knows by handle only. Each call looks
 * the instance up again through find(), so a component that is gone yields an error or `false`,
 * not a stale pointer.
 */
#include "hostbridge/editor_parameters.h"

#include <algorithm>
#include <cmath>

#include "framework/param/normalized.h"
#include "framework/param/parameter.h"
#include "vst3/errors.h"

namespace kestrel::hostbridge {

param::Parameter* wrapperParameters::find(uint32_t id, componentWrapper** entry) const {
  componentWrapper* e = lookupComponent(component_);
  if (e == nullptr || e->component() == nullptr) return nullptr;
  framework::Processor* processor = e->component()->processor();
  param::Registry* registry = processor != nullptr ? processor->GetParameters() : nullptr;
  if (registry == nullptr) return nullptr;
  auto [p, found] = registry->GetOK(id);
  if (!found) return nullptr;
  // Written only on success, so callers may use their entry once the result is not null.
  if (entry != nullptr) *entry = e;
  return p;
}

std::pair<double, bool> wrapperParameters::Normalized(uint32_t id) {
  param::Parameter* p = find(id, nullptr);
  if (p == nullptr) return {0, false};
  return {p->GetNormalized(), true};
}

Error wrapperParameters::BeginEdit(uint32_t id) {
  componentWrapper* e = nullptr;
  if (find(id, &e) == nullptr) return vst3::ErrInvalidArgument;
  e->notifyParamBeginEdit(id);
  return {};
}

Error wrapperParameters::PerformEdit(uint32_t id, double value) {
  componentWrapper* e = nullptr;
  // NaN and infinities are refused before the clamp; finite values outside the range are pulled
  // into it.
  if (find(id, &e) == nullptr || !std::isfinite(value)) return vst3::ErrInvalidArgument;
  const double clamped = param::ClampNormalized(value);
  // If the plug-in refuses the value, the host is not told. Otherwise both receive the same
  // clamped number.
  if (Error err = e->component()->SetParamNormalized(id, clamped)) return err;
  e->notifyParamPerformEdit(id, clamped);
  return {};
}

Error wrapperParameters::EndEdit(uint32_t id) {
  componentWrapper* e = nullptr;
  if (find(id, &e) == nullptr) return vst3::ErrInvalidArgument;
  e->notifyParamEndEdit(id);
  return {};
}

}  // namespace kestrel::hostbridge
