// The process-wide handle tables of the plug view's bridge functions: one
// for the editorWrapper of every live plug view (the editor handle a
// cabi::PlugView holds), one for the tick functions of running editor
// timers. Handles are opaque, counted from 1 and never reused. A lookup
// hands out shared ownership, so an entry deleted while a call into it is
// still running stays alive until that call returns.
//
// Thread contract: any thread (the host may release a plug view from another
// thread); the lock is held only inside these functions, never across a call
// into an editor.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "framework/editor/context.h"

namespace kestrel::hostbridge {

class editorWrapper;

template <typename T>
class handleTable {
 public:
  uint64_t add(std::shared_ptr<T> entry) {
    std::lock_guard<std::mutex> lock(mu_);
    const uint64_t handle = next_++;
    entries_.emplace(handle, std::move(entry));
    return handle;
  }
  // The entry of `handle`, or null.
  std::shared_ptr<T> find(uint64_t handle) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : it->second;
  }
  void erase(uint64_t handle) {
    std::shared_ptr<T> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    dropped = std::move(it->second);
    entries_.erase(it);
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return entries_.size();
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<uint64_t, std::shared_ptr<T>> entries_;
  uint64_t next_ = 1;
};

handleTable<editorWrapper>& editorWrappers();
handleTable<framework::EditorTick>& editorTicks();

}  // namespace kestrel::hostbridge
