/*
 * Carries the editor's edits to the host and keeps the port state in step with them. A gesture
 * runs BeginEdit, then PerformEdit, then EndEdit; the first and last share grab, which holds the
 * port against host values in between.
 */
#include "lv2/ui/port_parameters.h"

#include <cmath>

#include "framework/param/normalized.h"
#include "framework/param/parameter.h"
#include "lv2/ui/errors.h"

namespace kestrel::lv2::ui {

std::pair<double, bool> PortParameters::Normalized(uint32_t id) {
  const param::Parameter* p = ports_.Input(id);
  if (p == nullptr) return {0, false};
  return {p->GetNormalized(), true};
}

Error PortParameters::BeginEdit(uint32_t id) {
  return grab(id, true);
}

Error PortParameters::PerformEdit(uint32_t id, double value) {
  const param::Parameter* p = ports_.Input(id);
  if (p == nullptr) return ErrUnknownParameter;
  if (!std::isfinite(value)) return ErrNotFinite;
  const double normalized = param::ClampNormalized(value);
  const float plain = static_cast<float>(p->Denormalize(normalized));
  // Recorded before the write, so that a port event arriving from inside write finds the value
  // already there and is dropped as an echo.
  ports_.Sent(id, normalized, plain);
  host_.write(host_.controller, id, sizeof plain, 0, &plain);
  return {};
}

Error PortParameters::EndEdit(uint32_t id) {
  return grab(id, false);
}

Error PortParameters::grab(uint32_t id, bool grabbed) {
  if (ports_.Input(id) == nullptr) return ErrUnknownParameter;
  ports_.Hold(id, grabbed);
  if (host_.touch != nullptr) host_.touch->touch(host_.touch->handle, id, grabbed);
  return {};
}

}  // namespace kestrel::lv2::ui
