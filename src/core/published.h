// A pointer published by one writer at a time and read lock-free by any
// thread, with the replaced objects freed only once no reader can still hold
// them.
//
// Readers bracket their use with a guard. A Guard, for any thread and any
// number of readers at once: one atomic increment of the reader count, one
// atomic load of the pointer, one atomic decrement at the end. An OwnerGuard,
// for the one thread that owns the object's hot path (the audio thread of an
// instance, whose calls never overlap): a store to the owner's own flag, the
// pointer load and a store at the end, with no locked instruction where the
// system offers process-wide memory barriers (below). A writer swaps the
// pointer and keeps the old object; replaced objects are freed by a later
// writer call (or the destructor) that finds no reader inside, so neither
// side ever waits for the other. Readers never wait and never allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kestrel {

namespace published_detail {

// Whether the writer can make every thread of the process run a full memory
// barrier (Linux membarrier, private expedited): then the owner reader needs
// no barrier of its own between announcing itself and loading the pointer.
// Decided once per process; both sides read the same answer.
inline bool processBarriers() {
#if defined(__linux__) && defined(__NR_membarrier)
  static const bool registered = [] {
    const long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (cmds < 0 || (cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  }();
  return registered;
#else
  return false;
#endif
}

// The writer's half: after it returns true, every thread of the process has
// run a full memory barrier since the call began (or, without process-wide
// barriers, this thread has run one and the readers run their own). False
// when the process-wide barrier was registered but the kernel refused it
// (a filter installed later): owner readers then run without a barrier and
// nothing they may hold can be freed before the Published itself is.
inline bool heavyBarrier() {
#if defined(__linux__) && defined(__NR_membarrier)
  if (processBarriers()) {
    return syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
  }
#endif
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return true;
}

// The owner reader's half: nothing but a compiler barrier when the writer
// uses process-wide barriers, a full fence otherwise.
inline void lightBarrier(bool processWide) {
  if (processWide) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
}

}  // namespace published_detail

template <typename T>
class Published {
 public:
  Published() : processWide_(published_detail::processBarriers()) {}
  explicit Published(std::unique_ptr<T> initial)
      : ptr_(initial.release()), processWide_(published_detail::processBarriers()) {}
  // No reader may be left (the owner of the Published ends them first).
  ~Published() {
    for (T* t : retired_) delete t;
    delete ptr_.load(std::memory_order_acquire);
  }
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  // What a guard gives: the object it loaded, alive while the guard is.
  class Held {
   public:
    T* get() const { return value_; }
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }

   protected:
    explicit Held(const Published* p) : p_(p) {}
    const Published* p_;
    T* value_ = nullptr;
  };

  class Guard : public Held {
   public:
    explicit Guard(const Published& p) : Held(&p) {
      this->p_->readers_.fetch_add(1, std::memory_order_seq_cst);
      this->value_ = this->p_->ptr_.load(std::memory_order_seq_cst);
    }
    ~Guard() {
      if (this->p_) this->p_->readers_.fetch_sub(1, std::memory_order_release);
    }
    Guard(Guard&& o) noexcept : Held(o.p_) {
      this->value_ = o.value_;
      o.p_ = nullptr;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
  };

  // Why an owner guard is safe without a locked instruction. The reader
  // stores owner_ = 1 (S), then loads the pointer (L); the writer exchanges
  // the pointer (X), runs the heavy barrier (M), then at any later time
  // loads owner_ (W). membarrier makes every running thread pass a full
  // barrier during M, at some point of its program: if the reader passed
  // it after S, S is visible to W, which then sees 1 until the reader's
  // release store of 0 (and so frees the old object only after the
  // reader's last use of it); if before S, L comes after that barrier and
  // after X (which preceded M), so L loads the new pointer and the reader
  // never holds the old one.
  // Without membarrier both sides run a seq_cst fence between their store
  // and their load, which gives the same either-or.
  class OwnerGuard : public Held {
   public:
    explicit OwnerGuard(const Published& p) : Held(&p) {
      this->p_->owner_.store(1, std::memory_order_relaxed);
      published_detail::lightBarrier(this->p_->processWide_);
      this->value_ = this->p_->ptr_.load(std::memory_order_acquire);
    }
    ~OwnerGuard() { this->p_->owner_.store(0, std::memory_order_release); }
    OwnerGuard(const OwnerGuard&) = delete;
    OwnerGuard& operator=(const OwnerGuard&) = delete;
  };

  // Lock-free read access for the duration of the guard.
  Guard read() const { return Guard(*this); }
  // The same for the owner thread: at most one owner guard exists at a
  // time (calls of the owner never overlap); Guards may exist beside it.
  OwnerGuard readAsOwner() const { return OwnerGuard(*this); }

  // The current pointer without reader protection: only for the writer's own
  // thread, or where the object cannot be replaced concurrently.
  T* unsafeGet() const { return ptr_.load(std::memory_order_acquire); }

  // Publishes `next`; the previous object is freed now if no reader is
  // inside, otherwise by a later publish or collect that finds none (or by
  // the destructor). Never waits. Writers must be serialised by the caller.
  void publish(std::unique_ptr<T> next) {
    T* old = ptr_.exchange(next.release(), std::memory_order_seq_cst);
    if (old != nullptr) {
      // After the barrier a reader either shows in the count or the owner
      // flag, or loads the new pointer (see OwnerGuard); a check at any
      // later time sees at least as much.
      if (!published_detail::heavyBarrier()) keepRetired_ = true;
      retired_.push_back(old);
    }
    collect();
  }

  // Writer's side. Frees the replaced objects when no reader is inside (a
  // reader that may hold one of them has announced itself before loading
  // it). Never waits.
  void collect() {
    if (retired_.empty() || keepRetired_) return;
    if (readers_.load(std::memory_order_seq_cst) != 0 ||
        owner_.load(std::memory_order_acquire) != 0) {
      return;
    }
    for (T* t : retired_) delete t;
    retired_.clear();
  }

  // The replaced objects not yet freed; for tests.
  size_t retiredCount() const { return retired_.size(); }

 private:
  std::atomic<T*> ptr_{nullptr};
  mutable std::atomic<uint32_t> readers_{0};
  // The owner reader's flag, written only by the owner thread (its own
  // cache line work: no locked instruction).
  mutable std::atomic<uint32_t> owner_{0};
  const bool processWide_;
  // Replaced objects a reader may still hold; the writers' own.
  std::vector<T*> retired_;
  // A writer's barrier failed: the replaced objects stay until destruction.
  bool keepRetired_ = false;
};

}  // namespace kestrel
