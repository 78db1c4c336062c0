// Per-program memory of parameter values. Every program owns one slot of
// normalised values; selecting a program stores the live values into the slot
// of the program being left and loads the new program's slot into the
// parameters. The slots travel with the instance state as a "PB01" blob.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "core/io.h"
#include "core/published.h"

namespace kestrel::param {
class Parameter;
}

namespace kestrel::programbank {

// A blob of the wrong length, without the "PB01" prefix, or with a value
// outside 0..1.
extern const Error ErrInvalidState;  // "invalid program bank state"

class Bank {
 public:
  // initial(program, control) gives the starting normalised value of each slot.
  static std::unique_ptr<Bank> New(std::vector<param::Parameter*> controls, int32_t count,
                                   const std::function<double(int32_t, int32_t)>& initial);

  // The "Program" parameter whose value names the selected program; null
  // until set, in which case the last selected index is used.
  void SetSelector(param::Parameter* selector);
  param::Parameter* Selector() const { return selector_.load(std::memory_order_acquire); }

  // Stores the live values into the slot of the program being left and loads
  // slot `index` into the parameters. Out-of-range indices and reselecting
  // the current program do nothing. Safe on the audio thread (no allocation,
  // no lock); never concurrent with itself.
  void Select(int32_t index);

  // Writes "PB01" and every slot value. Safe against a concurrent Select.
  Error Save(io::Writer& writer) const;
  // Replaces every slot from a blob written by Save; an empty payload keeps
  // the bank. A malformed blob is refused whole (ErrInvalidState). Does not
  // touch the parameters or the selection.
  Error Load(io::Reader& reader);

  int32_t Count() const { return count_; }
  int32_t Active() const { return active_.load(std::memory_order_acquire); }
  // The slot value of (program, control) in the current slot set.
  double Value(int32_t program, int32_t control) const;
  // The size of a blob written by Save.
  size_t BlobSize() const { return 4 + 8 * valueCount(); }

 private:
  struct slotValues {
    explicit slotValues(size_t n) : values(new std::atomic<uint64_t>[n]) {}
    std::atomic<uint64_t> revision{0};  // odd while a slot is being rewritten
    std::unique_ptr<std::atomic<uint64_t>[]> values;
  };

  Bank(std::vector<param::Parameter*> controls, int32_t count);
  size_t valueCount() const { return static_cast<size_t>(count_) * controls_.size(); }

  std::vector<param::Parameter*> controls_;
  int32_t count_;
  std::atomic<param::Parameter*> selector_{nullptr};
  std::atomic<int32_t> active_{0};
  Published<slotValues> slots_;
  std::mutex loadMu_;  // serialises Load's publications (UI thread only)
};

}  // namespace kestrel::programbank
