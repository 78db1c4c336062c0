// A pointer published by one writer at a time and read lock-free by any
// thread, with the replaced objects freed only once no reader can still hold
// them.
//
// Readers bracket their use with a Guard: one atomic increment of the reader
// count, one atomic load of the pointer, one atomic decrement at the end. A
// writer swaps the pointer, then waits (yielding, never on the reader's side)
// until every reader that may have seen the old object has left, and frees it.
// Readers never wait and never allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace kestrel {

template <typename T>
class Published {
 public:
  Published() = default;
  explicit Published(std::unique_ptr<T> initial) : ptr_(initial.release()) {}
  ~Published() { delete ptr_.load(std::memory_order_acquire); }
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  class Guard {
   public:
    explicit Guard(const Published& p) : p_(&p) {
      p_->readers_.fetch_add(1, std::memory_order_seq_cst);
      value_ = p_->ptr_.load(std::memory_order_seq_cst);
    }
    ~Guard() {
      if (p_) p_->readers_.fetch_sub(1, std::memory_order_release);
    }
    Guard(Guard&& o) noexcept : p_(o.p_), value_(o.value_) { o.p_ = nullptr; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;

    T* get() const { return value_; }
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }

   private:
    const Published* p_;
    T* value_ = nullptr;
  };

  // Lock-free read access for the duration of the guard.
  Guard read() const { return Guard(*this); }

  // The current pointer without reader protection: only for the writer's own
  // thread, or where the object cannot be replaced concurrently.
  T* unsafeGet() const { return ptr_.load(std::memory_order_acquire); }

  // Publishes `next` and frees the previous object once no reader holds it.
  // Writers must be serialised by the caller.
  void publish(std::unique_ptr<T> next) {
    T* old = ptr_.exchange(next.release(), std::memory_order_seq_cst);
    if (old == nullptr) return;
    // A reader that loaded `old` incremented the count before loading; once
    // the count has been seen at zero after the exchange, none is left.
    while (readers_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    delete old;
  }

 private:
  std::atomic<T*> ptr_{nullptr};
  mutable std::atomic<uint32_t> readers_{0};
};

}  // namespace kestrel
