/*
 * Runs one host edit gesture at a time: Begin ends an earlier one and opens the next, Set sends
 * clamped values, and End closes it at most once.
 */
#include "ui/editorkit/param_drag.h"

#include <cmath>

#include "framework/param/normalized.h"
#include "ui/editorkit/errors.h"

namespace kestrel::editorkit {

Error ParamDrag::Begin(uint32_t id, double x, double y) {
  End();
  if (Params == nullptr) return ErrUnknownParameter;
  auto [value, found] = Params->Normalized(id);
  if (!found) return ErrUnknownParameter;
  id_ = id;
  active_ = true;
  value_ = value;
  last_ = Horizontal ? x : -y;
  if (Error err = Params->BeginEdit(id)) {
    active_ = false;
    return err;
  }
  return {};
}

void ParamDrag::Set(double value) {
  if (!active_ || std::isnan(value)) return;
  const double v = param::ClampNormalized(value);
  value_ = v;
  (void)Params->PerformEdit(id_, v);
}

void ParamDrag::End() {
  if (endQuietly()) (void)Params->EndEdit(id_);
}

bool ParamDrag::endQuietly() {
  if (!active_) return false;
  // Cleared before the caller sends EndEdit, so a nested End finds nothing to end.
  active_ = false;
  return Params != nullptr;
}

}  // namespace kestrel::editorkit
