// The instance registry: handle -> registry entry. Writers (registration and
// release, serialised by one mutex) store into a table of atomic slots; when a
// handle outgrows it they publish a copy of twice the capacity with one atomic
// store. Replaced tables are kept for the life of the process (geometric
// growth keeps them together below the size of the live one), so a lookup is
// an acquire load of the table pointer and of one slot: no lock, and nothing
// shared is written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "core/error.h"
#include "framework/component/instance_core.h"
#include "vst3/abi.h"

namespace kestrel::hostbridge {

using Handle = uintptr_t;

// One registered instance.
class componentWrapper final : public framework::HostNotifier {
 public:
  explicit componentWrapper(std::unique_ptr<framework::InstanceCore> component);
  ~componentWrapper() override;

  framework::InstanceCore* component() const { return component_.get(); }

  // The host-facing instance object (ABI layer) and this entry's handle.
  void* handle = nullptr;
  Handle id = 0;

  // Component handler storage; the entry holds one reference while stored.
  void setComponentHandler(vst3::IComponentHandler* handler);
  void releaseComponentHandler();
  vst3::IComponentHandler* retainComponentHandler();

  // HostNotifier.
  void notifyParamBeginEdit(uint32_t id) override;
  void notifyParamPerformEdit(uint32_t id, double value) override;
  void notifyParamEndEdit(uint32_t id) override;
  void notifyLatencyChanged() override;
  void notifyParamValuesChanged() override;
  Error markEditorDirty() override;

  // Passes {method, [argument, 0, 0], 0} to the component's observer.
  void traceHostCall(const char* method, int64_t argument);

 private:
  std::unique_ptr<framework::InstanceCore> component_;
  vst3::IComponentHandler* componentHandler_ = nullptr;
  std::shared_mutex handlerMu_;
};

// Registers `entry` under the next handle (counted from 1, never reused) and
// returns it. The registry owns the entry from now on.
Handle registerComponent(std::unique_ptr<componentWrapper> entry);
// Removes the entry of `id` and hands it back; null when there is none.
std::unique_ptr<componentWrapper> unregisterComponent(Handle id);
namespace registry_detail {

// One table of atomic slots, indexed by handle.
struct Table {
  explicit Table(size_t n);
  const size_t capacity;
  const std::unique_ptr<std::atomic<componentWrapper*>[]> slots;
};

// The live table, outside the registry so that a lookup (every host call,
// the audio thread's included) is one load of a constant-initialised word,
// without the registry's first-use check.
extern constinit std::atomic<Table*> live;

}  // namespace registry_detail

// The live entry of `id`, or null. Any thread; lock-free and writes nothing
// shared, so audio threads of different instances never contend here.
// Inline: the process call makes it on every block.
inline componentWrapper* lookupComponent(Handle id) {
  const registry_detail::Table* t = registry_detail::live.load(std::memory_order_acquire);
  // Handle 0 is never given: its slot stays null.
  if (t == nullptr || id >= t->capacity) return nullptr;
  return t->slots[id].load(std::memory_order_acquire);
}
// The highest handle given + 1 (slot 0 included); for tests and diagnostics.
size_t registryLength();

}  // namespace kestrel::hostbridge
