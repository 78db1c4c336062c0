// One LV2 plug-in instance: the product's processor, its process context and
// the host's port connections. The descriptor's functions forward here.
//
// Threads, as LV2 defines them: instantiation functions (Make, Activate,
// Deactivate, the destructor) never run at the same time as Run or as each
// other for one instance; Connect may run on the audio thread between Runs.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/error.h"
#include "framework/process/context.h"
#include "lv2/plugin_class.h"
#include "lv2/port_layout.h"

namespace kestrel::lv2 {

// Chunk length when the host tells no block length, and the largest chunk
// ever run: longer runs are processed in pieces of at most this many frames.
inline constexpr uint32_t kDefaultMaxBlock = 4096;
inline constexpr uint32_t kMaxBlock = 8192;

// The host's block length from its options (buf-size's maxBlockLength, else
// nominalBlockLength, an atom:Int of the instance), limited to 1..kMaxBlock;
// kDefaultMaxBlock without urid:map, options or either key.
uint32_t BlockLengthOf(const LV2_Feature* const* features);

class Instance {
 public:
  // Instantiation thread. A processor of `cls` initialised at `sampleRate`;
  // fails when the processor refuses the rate or the class's ports do not
  // fit its parameters.
  static Result<std::unique_ptr<Instance>> Make(const PluginClass& cls, double sampleRate,
                                                const LV2_Feature* const* features);
  ~Instance();

  // Audio or instantiation thread, never during Run. Ports outside the
  // layout are ignored; null is allowed (Run then leaves a control input's
  // parameter as it is, and writes silence for an unconnected audio port).
  void Connect(uint32_t port, void* data) {
    if (port >= ports_.size()) return;
    ports_[port] = data;
    if (port >= layout_.FirstOutput()) {
      outputPorts_[port - layout_.FirstOutput()] = static_cast<float*>(data);
    }
  }
  // Instantiation thread. A fresh audio state (filters silent), and a new
  // reader of the control outputs over it.
  Error Activate();
  Error Deactivate();
  // Audio thread. Reads every connected control input (a value that did not
  // change since the last run, or that is not finite, is not applied), then
  // processes `frames` frames in chunks of at most the block length, and
  // writes the control outputs. Outputs may share any input's buffer. With
  // an audio port unconnected it writes silence to the connected outputs.
  // No allocation, no lock, no wait.
  void Run(uint32_t frames);

  const PortLayout& Layout() const { return layout_; }
  uint32_t BlockLength() const { return block_; }

 private:
  Instance(const PluginClass& cls, std::unique_ptr<framework::Processor> processor,
           PortLayout layout, uint32_t block, double sampleRate);
  void applyControls();
  // Audio thread. Applies one control input's new port value.
  [[gnu::noinline]] void apply(uint32_t control, uint32_t bits);
  // Audio thread. A run that is longer than the block length, or whose
  // outputs share other channels' inputs (then it reads copies of them).
  void runInChunks(uint32_t frames, bool copyInputs);
  void writeOutputs();

  const PluginClass& cls_;
  std::unique_ptr<framework::Processor> processor_;
  PortLayout layout_;
  uint32_t block_;
  std::vector<void*> ports_;
  // The bits of the port value each control input last read.
  std::vector<uint32_t> applied_;
  process::Context ctx_;
  // Copies of the inputs' chunks, for runs where an output shares another
  // channel's input buffer.
  std::vector<float> inputCopies_;
  std::vector<const float*> in_;
  std::vector<float*> out_;
  // The control outputs' ports (also in ports_), as the reader takes them.
  std::vector<float*> outputPorts_;
  // Null until the first activation (and when the class has no outputs).
  std::unique_ptr<OutputReader> outputs_;
};

}  // namespace kestrel::lv2
