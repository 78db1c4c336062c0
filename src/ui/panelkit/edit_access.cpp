/*
 * Keeps value changes to one parameter between a begin and an end edit, with `active_` deciding
 * whether Set and End reach the host at all.
 */
#include "ui/panelkit/edit_access.h"

#include <algorithm>
#include <cmath>

namespace kestrel::panelkit {

Error ParamDrag::Begin(uint32_t id, double x, double y) {
  End();
  auto [value, found] = params_->Normalized(id);
  if (!found) return Error::New("editorkit: unknown parameter");
  id_ = id;
  active_ = true;
  value_ = value;
  last_ = -y;
  (void)x;
  if (Error err = params_->BeginEdit(id)) {
    active_ = false;
    return err;
  }
  return {};
}

void ParamDrag::Set(double value) {
  if (!active_ || std::isnan(value)) return;
  value_ = std::clamp(value, 0.0, 1.0) + 0.0;  // + 0.0 turns -0 into 0
  (void)params_->PerformEdit(id_, value_);
}

void ParamDrag::End() {
  if (!active_) return;
  // Cleared before the host call, so an End that re-enters from EndEdit finds nothing left to end.
  active_ = false;
  (void)params_->EndEdit(id_);
}

}  // namespace kestrel::panelkit
