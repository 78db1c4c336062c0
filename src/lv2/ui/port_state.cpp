/*
 * Keeps the last float seen on each control input beside the normalised value in the registry, to
 * tell a real change from an echo. Received and Sent both record the float first, then set the
 * parameter and call changed only when the normalised value differs.
 */
#include "lv2/ui/port_state.h"

#include <cmath>

#include "framework/param/parameter.h"

namespace kestrel::lv2::ui {

PortState::PortState(param::Registry& parameters, uint32_t controlInputs,
                     const std::vector<uint32_t>& outputs)
    : inputs_(controlInputs, nullptr),
      known_(controlInputs, false),
      onPort_(controlInputs, 0.0f),
      held_(controlInputs, false) {
  for (uint32_t port = 0; port < controlInputs; ++port) inputs_[port] = parameters.Get(port);
  for (uint32_t port : outputs) {
    // An output index inside the input range is skipped, so no port is both.
    if (port >= controlInputs) outputs_.emplace(port, 0.0f);
  }
}

float PortState::Output(uint32_t port) const {
  auto it = outputs_.find(port);
  return it == outputs_.end() ? 0.0f : it->second;
}

param::Parameter* PortState::Input(uint32_t port) const {
  return port < inputs_.size() ? inputs_[port] : nullptr;
}

bool PortState::Received(uint32_t port, float plain) {
  param::Parameter* p = Input(port);
  // Input is null beyond the range, so testing it first keeps held_[port] within bounds. A value
  // dropped during a hold is not recorded, so the same value sent after the release still counts.
  if (p == nullptr || !std::isfinite(plain) || held_[port]) return false;
  // onPort_ starts at 0, so without known_ a first received 0 would look like an echo.
  if (known_[port] && onPort_[port] == plain) return false;
  known_[port] = true;
  onPort_[port] = plain;
  const double normalized = p->Normalize(plain);
  if (normalized == p->GetNormalized()) return false;
  p->SetNormalized(normalized);
  changed(port);
  return true;
}

void PortState::Sent(uint32_t port, double normalized, float plain) {
  param::Parameter* p = Input(port);
  if (p == nullptr) return;
  known_[port] = true;
  onPort_[port] = plain;
  if (normalized == p->GetNormalized()) return;
  p->SetNormalized(normalized);
  changed(port);
}

void PortState::Hold(uint32_t port, bool held) {
  if (port < held_.size()) held_[port] = held;
}

bool PortState::ReceivedOutput(uint32_t port, float value) {
  auto it = outputs_.find(port);
  if (it == outputs_.end()) return false;
  it->second = value;
  return true;
}

void PortState::changed(uint32_t id) {
  ++last_.Count;
  last_.ID = id;
}

}  // namespace kestrel::lv2::ui
