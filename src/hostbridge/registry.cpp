#include "hostbridge/registry.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace kestrel::hostbridge {

namespace registry_detail {

Table::Table(size_t n) : capacity(n), slots(new std::atomic<componentWrapper*>[n]) {
  for (size_t i = 0; i < n; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
}

constinit std::atomic<Table*> live{nullptr};

}  // namespace registry_detail

namespace {

using registry_detail::live;
using registry_detail::Table;

constexpr size_t kFirstCapacity = 16;

struct Registry {
  std::mutex mu;  // componentsMu: serialises registration and release
  Handle nextID = 1;
  // Every table ever published, the live one last; under mu. Readers may
  // still hold a replaced table, so none is freed.
  std::vector<std::unique_ptr<Table>> tables;
  std::atomic<size_t> length{0};  // highest handle given + 1
};

Registry& registry() {
  // Never destroyed: instances may be released by hosts during process exit.
  static Registry* r = new Registry();
  return *r;
}

// Under mu. The live table, grown (copied into one of twice the capacity and
// published) until it has a slot for `id`.
Table& tableFor(Registry& r, Handle id) {
  Table* current = live.load(std::memory_order_relaxed);
  if (current != nullptr && id < current->capacity) return *current;
  size_t capacity = current ? current->capacity : kFirstCapacity;
  while (capacity <= id) capacity *= 2;
  auto next = std::make_unique<Table>(capacity);
  if (current != nullptr) {
    for (size_t i = 0; i < current->capacity; ++i)
      next->slots[i].store(current->slots[i].load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
  }
  Table* published = next.get();
  r.tables.push_back(std::move(next));
  live.store(published, std::memory_order_release);
  return *published;
}

}  // namespace

Handle registerComponent(std::unique_ptr<componentWrapper> entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  const Handle id = r.nextID++;
  entry->id = id;
  tableFor(r, id).slots[id].store(entry.release(), std::memory_order_release);
  r.length.store(id + 1, std::memory_order_release);
  return id;
}

std::unique_ptr<componentWrapper> unregisterComponent(Handle id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  const Table* current = live.load(std::memory_order_relaxed);
  if (current == nullptr || id == 0 || id >= current->capacity) return nullptr;
  componentWrapper* entry = current->slots[id].load(std::memory_order_relaxed);
  if (entry == nullptr) return nullptr;
  // Cleared in the replaced tables too: a reader that still holds one finds
  // the handle gone as well.
  for (const auto& t : r.tables)
    if (id < t->capacity) t->slots[id].store(nullptr, std::memory_order_release);
  return std::unique_ptr<componentWrapper>(entry);
}

size_t registryLength() {
  return registry().length.load(std::memory_order_acquire);
}

}  // namespace kestrel::hostbridge
