// Factory program state of one instance: the "Program" list parameter, the
// host-visible program list and the selection word shared by the UI thread
// and the audio thread.
#pragma once

#include <atomic>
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

  // UI thread. A selection from the controller: applied at once while
  // processing is off, otherwise left pending for the next block (which sets
  // the values-changed flag when it applies it). Never waits.
  Result<outcome> selectFromController(double normalized);
  // A change of the program parameter from automation, at its position.
  void selectFromAutomation(double normalized);
  // Audio thread, start of a block: applies a pending selection (once)
  // unless the block's own changes select a program.
  // The test for a pending selection is inline: there is none in nearly
  // every block.
  [[gnu::always_inline]] void applyPending(const process::ParameterChange* changes, int64_t count) {
    if ((selection_.load() & kPendingMask) != 0) applySelection(changes, count);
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
  void applySelection(const process::ParameterChange* changes, int64_t count);

  framework::FactoryProgramList list_;
  ProgramListView view_;
  std::shared_ptr<param::Parameter> parameter_;
  std::function<void(int32_t)> apply_;
  std::atomic<uint32_t> selection_{0};
  std::atomic<bool> valuesChanged_{false};
};

}  // namespace kestrel::framework
