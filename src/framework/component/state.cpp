// Component state through the state manager and the effect's custom hooks.
#include "framework/component/component_impl.h"
#include "framework/param/parameter.h"
#include "framework/state/manager.h"

namespace kestrel::framework {

namespace {

// Assembles a new manager for one save or load. A null processor or registry comes back as an
// error, so callers test err before touching value.
Result<state::Manager> managerFor(framework::Processor* processor) {
  if (processor == nullptr) return ErrNoProcessor;
  param::Registry* reg = processor->GetParameters();
  if (reg == nullptr) return ErrNoRegistry;
  state::Manager m;
  m.registry = reg;
  // Without this interface both custom hooks stay empty. The lambdas capture a raw pointer, so the
  // manager must not outlive the processor; both callers keep it as a local.
  if (auto* s = dynamic_cast<framework::StatefulProcessor*>(processor)) {
    m.customSave = [s](io::Writer& w) { return s->SaveCustomState(w); };
    m.customLoad = [s](io::Reader& r) { return s->LoadCustomState(r); };
  }
  return m;
}

}  // namespace

Result<std::vector<uint8_t>> componentImpl::GetState() {
  trace("IComponent.getState");
  Result<state::Manager> m = managerFor(processor_.get());
  if (m.err) return Error::Context("get component state", m.err);
  io::BufferWriter out;
  if (Error err = m.value.Save(out)) return Error::Context("get component state", err);
  return std::move(out.Bytes());
}

Error componentImpl::SetState(std::span<const uint8_t> bytes) {
  trace("IComponent.setState", static_cast<int64_t>(bytes.size()));
  Result<state::Manager> m = managerFor(processor_.get());
  if (m.err) return Error::Context("set component state", m.err);
  io::SpanReader in(bytes);
  if (Error err = m.value.Load(in)) return Error::Context("set component state", err);
  // Reached only once Load has succeeded: a failed load returns above and leaves the pending state
  // of programs_ as it was.
  if (programs_) programs_->clearPending();
  return {};
}

// Takes the same path as SetState, so it also clears pending programs and reports errors under the
// same context.
Error componentImpl::SetComponentState(std::span<const uint8_t> bytes) {
  return SetState(bytes);
}

}  // namespace kestrel::framework
