// The ports of one LV2 plug-in, in index order: a control input per
// parameter (in the registry's order, so port index == position of the
// parameter), then the audio inputs and outputs of the processor's buses,
// then the product's control outputs. The instance and the description
// generator both ask this one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "lv2/plugin_class.h"

namespace kestrel::param {
class Parameter;
}

namespace kestrel::lv2 {

enum class PortKind { ControlInput, AudioInput, AudioOutput, ControlOutput };

struct Port {
  PortKind Kind = PortKind::ControlInput;
  std::string Symbol;
  std::string Name;
  // Control inputs only.
  param::Parameter* Parameter = nullptr;
};

struct PortLayout {
  std::vector<Port> Ports;
  uint32_t Controls = 0;
  uint32_t AudioInputs = 0;
  uint32_t AudioOutputs = 0;
  uint32_t Outputs = 0;

  uint32_t FirstAudioInput() const { return Controls; }
  uint32_t FirstAudioOutput() const { return Controls + AudioInputs; }
  uint32_t FirstOutput() const { return Controls + AudioInputs + AudioOutputs; }
};

// The layout of `cls` for a processor it made. Fails when the symbols do not
// name every parameter once, a symbol is not a valid LV2 symbol, or the
// outputs come without a reader.
Result<PortLayout> LayoutOf(const PluginClass& cls, framework::Processor& processor);

}  // namespace kestrel::lv2
