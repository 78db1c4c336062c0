// The clipper's processor: the parameters of its table, the program bank, the
// engine for the current sample rate and the display word the panel reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/error.h"
#include "core/io.h"
#include "core/published.h"
#include "crestline/engine/settings.h"
#include "crestline/tables.h"
#include "framework/editor/provider.h"
#include "framework/process/context.h"
#include "framework/processor/processor.h"
#include "programbank/bank.h"

namespace kestrel::param {
class Parameter;
}

namespace kestrel::crestline {

class Engine;

// The registered parameters, one per row of `controls`, in row order.
using ParameterArray = std::array<param::Parameter*, kParameterCount>;

// A rate that is not positive and finite as a 32-bit float.
extern const Error ErrInvalidSampleRate;  // "invalid Crestline sample rate"

class Processor;

// Makes the editor of a processor; the panel layer supplies it, so that the
// processor does not depend on what draws it.
using EditorFactory = std::function<std::unique_ptr<framework::EditorView>(
    Processor&, const framework::EditorContext&)>;

// The settings of normalised values, one per row of `controls`: each value
// mapped by the shared quantiser and put into the settings by its row.
Settings SettingsOf(const std::array<double, kParameterCount>& normalized);

// Audio thread. The engine settings the parameters ask for now (each value
// read with one atomic load).
Settings SettingsFrom(const ParameterArray& parameters);

// The settings last made from the parameters, made again only when one of
// their normalised values changed (compared bit for bit), so that a call
// whose parameters did not move quantises nothing. Belongs to the audio
// thread of one processor.
class SettingsCache {
 public:
  // Audio thread. The same settings as SettingsFrom(parameters); each value is
  // read with one atomic load.
  const Settings& From(const ParameterArray& parameters);
  // Audio thread. The same, for parameters that all belong to one registry
  // whose change count (param::Registry::Changes, loaded before
  // this call) is `changes`: while the count is the one of the last call the
  // values are not read at all.
  const Settings& From(const ParameterArray& parameters, uint64_t changes) {
    if (changes != changes_ || !countValid_) [[unlikely]] {
      remake(parameters, changes);
    }
    return settings_;
  }

 private:
  // From(parameters) for the count `changes`, out of line: the caller keeps
  // nothing of it through the call.
  [[gnu::noinline]] void remake(const ParameterArray& parameters, uint64_t changes);

  std::array<uint64_t, kParameterCount> normalized_{};
  Settings settings_{};
  uint64_t changes_ = 0;
  bool valid_ = false;
  // changes_ belongs to settings_ (a call without a count clears it).
  bool countValid_ = false;
};

// Audio thread. The whole audio routine: silence when `engine` or any
// parameter is null, or the context does not have exactly two input and two
// output channels; otherwise the engine runs the frames all four channels can supply
// with the settings of `cache`, and the rest of each output is silenced.
void ProcessAudio(Engine* engine, const ParameterArray& parameters, SettingsCache& cache,
                  process::Context& ctx);

class Processor final : public framework::BaseProcessor,
                        public framework::ControllerParameterProcessor,
                        public framework::StatefulProcessor,
                        public framework::FactoryProgramProvider,
                        public framework::EditorProvider {
 public:
  // Without an editor factory the processor offers no editor.
  explicit Processor(bool legacy, EditorFactory editor = {});
  ~Processor() override;

  Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  Error SetActive(bool active) override;
  // Audio thread; calls never overlap (the engine is read with the owner's
  // guard of its Published).
  void ProcessAudio(process::Context& context) override;

  void ControllerParameterChanged(uint32_t id, double normalized) override;

  Error SaveCustomState(io::Writer& writer) override;
  Error LoadCustomState(io::Reader& reader) override;

  framework::FactoryProgramList FactoryPrograms() override;
  void ApplyFactoryProgram(int32_t index) override;

  // UI thread, inside createView.
  std::unique_ptr<framework::EditorView> CreateEditor(
      const framework::EditorContext& context) override;

  bool Legacy() const { return legacy_; }
  // Any thread (the audio thread writes it when a program is applied, the
  // panel reads it). Bits 4..63 count changes, bits 0..3 name the parameter
  // the readout shows.
  uint64_t Display() const { return display_.load(std::memory_order_acquire); }
  // The parameters of `controls`, by row (the clipper's own ids are their
  // rows).
  const ParameterArray& Controls() const { return controls_; }
  programbank::Bank& Bank() { return *bank_; }
  // Any thread. The current engine, for readers that tolerate its
  // replacement (the guard keeps it alive; no lock, no wait).
  Published<Engine>::Guard ReadEngine() const { return engine_.read(); }

 private:
  void changeDisplay(uint32_t id);

  ParameterArray controls_{};
  SettingsCache settings_;  // the audio thread's
  std::unique_ptr<programbank::Bank> bank_;
  Published<Engine> engine_;
  std::atomic<uint64_t> display_{0};
  bool legacy_;
  EditorFactory editor_;
};

std::unique_ptr<Processor> newProcessor(bool legacy, EditorFactory editor = {});

}  // namespace kestrel::crestline
