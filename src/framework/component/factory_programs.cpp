/*
 * Turns a validated list of program names into a choice parameter and moves program selections
 * between the controller and the audio thread. A controller selection is applied on the spot while
 * the processing bit is clear; otherwise it waits in one atomic word until a block takes it.
 * Automation applies its selection directly at its position in the block. Each route ends in
 * applyIndex, and those on the audio thread raise a flag that the controller side later takes to
 * tell the host.
 */
#include "framework/component/factory_programs.h"

#include <cmath>
#include <limits>

#include "core/format.h"
#include "framework/param/parameter.h"
#include "vst3/errors.h"

namespace kestrel::framework {

Result<std::unique_ptr<factoryPrograms>> factoryPrograms::New(
    const framework::FactoryProgramList& list, param::Registry* registry,
    std::function<void(int32_t)> apply) {
  const Error& invalid = vst3::ErrInvalidArgument;
  const size_t count = list.Names.size();
  // The sign test on DefaultIndex comes before its cast to size_t. An empty list fails here too,
  // since index 0 is not below a count of 0. The upper limit on count keeps index + 1 within the
  // 31 pending bits.
  if (registry == nullptr || list.ID < 0 || list.Name.empty() ||
      count > static_cast<size_t>(std::numeric_limits<int32_t>::max()) || list.DefaultIndex < 0 ||
      static_cast<size_t>(list.DefaultIndex) >= count) {
    return Error::Context("invalid factory program list", invalid);
  }
  auto state = std::unique_ptr<factoryPrograms>(new factoryPrograms());
  state->list_.ID = list.ID;
  state->list_.Name = list.Name;
  state->list_.ParameterID = list.ParameterID;
  state->list_.DefaultIndex = list.DefaultIndex;
  std::vector<param::ChoiceOption> options;
  options.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (list.Names[i].empty()) {
      return Error::Context(fmt::Printf("empty name for factory program %d", static_cast<int>(i)),
                            invalid);
    }
    state->list_.Names.push_back(list.Names[i]);
    options.push_back(param::ChoiceOption{static_cast<double>(i), list.Names[i], {}});
  }
  param::Builder builder = param::Builder::Choice(list.ParameterID, "Program", std::move(options));
  builder.Default(static_cast<double>(list.DefaultIndex));
  builder.param().Flags |= param::kIsProgramChange;
  auto [parameter, validation] = builder.TryBuild();
  (void)validation;  // a choice of consecutive indices is valid by construction
  // The registry is touched only after each name has passed, so an invalid list leaves nothing
  // registered. The pointer is moved into the state afterwards because Add still needs it.
  if (Error err = registry->Add(parameter)) {
    return Error::Context("register factory program parameter", err);
  }
  state->parameter_ = std::move(parameter);
  state->apply_ = std::move(apply);
  state->view_ = ProgramListView{state->list_.ID, state->list_.Name, state->list_.Names};
  return state;
}

std::optional<int32_t> factoryPrograms::indexOf(double normalized) const {
  if (!std::isfinite(normalized)) return std::nullopt;
  return static_cast<int32_t>(parameter_->Denormalize(normalized));
}

bool factoryPrograms::applyIndex(int32_t i) {
  if (indexOf(parameter_->GetNormalized()) == i) return false;
  // The effect sees the previous program still selected while it applies.
  if (apply_) apply_(i);
  parameter_->SetPlain(static_cast<double>(i));
  return true;
}

Result<factoryPrograms::outcome> factoryPrograms::selectFromController(double normalized) {
  const std::optional<int32_t> index = indexOf(normalized);
  if (!index) return vst3::ErrInvalidArgument;
  // Stored as index + 1 so that 0 can mean nothing pending: program 2 waits as 3, or 0x80000003
  // with the processing bit.
  const uint32_t pending = static_cast<uint32_t>(*index) + 1;
  uint32_t s = selection_.load();
  for (;;) {
    if (s & kProcessingBit) {
      // A failed exchange reloads s, so the next turn decides again if processing was switched
      // meanwhile. A newer selection replaces one still waiting.
      if (selection_.compare_exchange_weak(s, pending | kProcessingBit)) return outcome::pending;
    } else if (selection_.compare_exchange_weak(s, 0)) {
      return applyIndex(*index) ? outcome::applied : outcome::unchanged;
    }
  }
}

void factoryPrograms::selectFromAutomation(double normalized) {
  const std::optional<int32_t> index = indexOf(normalized);
  if (index && applyIndex(*index)) valuesChanged_.store(true);
}

void factoryPrograms::applySelection(const process::ParameterChange* changes, int64_t count) {
  uint32_t s = selection_.load();
  const uint32_t pending = s & kPendingMask;
  if (pending == 0) return;
  bool hostSelectsOther = false;
  for (int64_t k = 0; k < count; ++k) {
    if (changes[k].ParamID != list_.ParameterID) continue;
    const std::optional<int32_t> j = indexOf(changes[k].Value);
    if (!j) continue;
    if (pending == static_cast<uint32_t>(*j) + 1) {
      // The host's own change carries this selection and applies in its place.
      selection_.compare_exchange_strong(s, s & kProcessingBit);
      return;
    }
    hostSelectsOther = true;
  }
  if (hostSelectsOther) return;
  // Clearing the word before applying makes the selection run once. If the word changed since it
  // was loaded, the exchange fails and the newer value stays for a later block.
  if (selection_.compare_exchange_strong(s, s & kProcessingBit) &&
      applyIndex(static_cast<int32_t>(pending) - 1)) {
    valuesChanged_.store(true);
  }
}

}  // namespace kestrel::framework
