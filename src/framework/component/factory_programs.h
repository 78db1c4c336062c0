// Factory program state of one instance: the "Program" list parameter, the
// host-visible program list and the selection word shared by the UI thread
// and the audio thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/error.h"
#include "framework/component/instance_core.h"
#include "framework/process/context.h"
#include "framework/processor/processor.h"

namespace kestrel::param {
class Parameter;
class Registry;
}  // namespace kestrel::param

namespace kestrel::framework {

class factoryPrograms {
 public:
  // Bit 31 of the selection word: processing is on.
  static constexpr uint32_t kProcessingBit = 0x80000000u;
  static constexpr uint32_t kPendingMask = 0x7FFFFFFFu;

  // Validates `list`, builds the "Program" parameter and adds it to
  // `registry`.
  static Result<std::unique_ptr<factoryPrograms>> New(const framework::FactoryProgramList& list,
                                                      param::Registry* registry,
                                                      std::function<void(int32_t)> apply);

  uint32_t parameterID() const { return list_.ParameterID; }
  param::Parameter* parameter() const { return parameter_.get(); }
  const ProgramListView& view() const { return view_; }

  // The program index for a normalised value; none for a non-finite value.
  std::optional<int32_t> indexOf(double normalized) const;
  // Applies program i unless it is already the parameter's program; true
  // when it was applied.
  bool applyIndex(int32_t i);

  // What a selection from the controller did.
  enum class outcome { unchanged, applied, pending };
  struct controllerSelection {
    outcome result = outcome::unchanged;
    // For a pending selection: what awaitTaken waits on.
    uint32_t ticket = 0;
  };

  // A selection from the controller: applied at once while processing is
  // off, otherwise left pending for the next block.
  Result<controllerSelection> selectFromController(double normalized);
  // UI thread, after a pending selection: polls with short sleeps until a
  // block has taken it and finished with it (true), or `bound` has passed
  // (false).
  bool awaitTaken(uint32_t ticket, std::chrono::nanoseconds bound) const;
  // A change of the program parameter from automation, at its position.
  void selectFromAutomation(double normalized);
  // Start of a block: applies a pending selection unless the block's own
  // changes select a program.
  void applyPending(const process::ParameterChange* changes, int64_t count);
  // End of a block (audio thread): a pending selection taken by this block
  // is now fully applied.
  void endBlock() {
    if (!takenThisBlock_) return;
    takenThisBlock_ = false;
    taken_.fetch_add(1);
  }

  // Set on the audio thread when a program was applied there; the UI thread
  // takes it (true once per set) to tell the host.
  bool takeValuesChanged() {
    return valuesChanged_.load(std::memory_order_relaxed) && valuesChanged_.exchange(false);
  }

  void setProcessingBit() { selection_.fetch_or(kProcessingBit); }
  void clearProcessingBit() { selection_.fetch_and(~kProcessingBit); }
  void clearPending() { selection_.fetch_and(kProcessingBit); }
  uint32_t selection() const { return selection_.load(); }

 private:
  framework::FactoryProgramList list_;
  ProgramListView view_;
  std::shared_ptr<param::Parameter> parameter_;
  std::function<void(int32_t)> apply_;
  std::atomic<uint32_t> selection_{0};
  std::atomic<bool> valuesChanged_{false};
  // Blocks that took a pending selection, counted at their end.
  std::atomic<uint32_t> taken_{0};
  bool takenThisBlock_ = false;  // audio thread only
};

}  // namespace kestrel::framework
