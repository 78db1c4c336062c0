#include "hostbridge/registry.h"

#include <mutex>
#include <vector>

#include "core/published.h"

namespace kestrel::hostbridge {

namespace {

struct Table {
  std::vector<componentWrapper*> slots;
};

struct Registry {
  std::mutex mu;  // componentsMu
  Handle nextID = 1;
  Published<Table> table;
};

Registry& registry() {
  // Never destroyed: instances may be released by hosts during process exit.
  static Registry* r = new Registry();
  return *r;
}

// Under mu.
void storeComponent(Registry& r, Handle id, componentWrapper* entry) {
  const Table* current = r.table.unsafeGet();
  const size_t len = current ? current->slots.size() : 0;
  auto next = std::make_unique<Table>();
  next->slots.resize(std::max<size_t>(len, id + 1), nullptr);
  for (size_t i = 0; i < len; ++i) next->slots[i] = current->slots[i];
  next->slots[id] = entry;
  r.table.publish(std::move(next));
}

}  // namespace

Handle registerComponent(std::unique_ptr<componentWrapper> entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  const Handle id = r.nextID++;
  entry->id = id;
  storeComponent(r, id, entry.get());
  entry.release();
  return id;
}

std::unique_ptr<componentWrapper> unregisterComponent(Handle id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  const Table* current = r.table.unsafeGet();
  if (current == nullptr || id == 0 || id >= current->slots.size()) return nullptr;
  componentWrapper* entry = current->slots[id];
  if (entry == nullptr) return nullptr;
  storeComponent(r, id, nullptr);
  return std::unique_ptr<componentWrapper>(entry);
}

componentWrapper* lookupComponent(Handle id) {
  if (id == 0) return nullptr;
  auto guard = registry().table.read();
  const Table* t = guard.get();
  if (t == nullptr) return nullptr;
  if (static_cast<intptr_t>(id) < 0 || id >= t->slots.size()) return nullptr;
  return t->slots[id];
}

size_t registryLength() {
  auto guard = registry().table.read();
  return guard ? guard->slots.size() : 0;
}

}  // namespace kestrel::hostbridge
