// What a product registers for LV2: one entry per plug-in, with the stable
// URI, the format-neutral description and processor maker, the parameters'
// port symbols and the control outputs the processor offers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin/plugin_info.h"
#include "framework/processor/processor.h"

namespace kestrel::lv2 {

// A control output port (a meter) after the audio ports.
struct OutputControl {
  std::string Symbol;
  std::string Name;
  float Minimum = 0;
  float Maximum = 1;
};

class OutputReader {
 public:
  virtual ~OutputReader() = default;
  // Audio thread, at the end of every run. Writes each control output
  // through its port (ports[k] of output k; null when the host connected
  // none). No allocation, no lock, no wait.
  virtual void Read(float* const* ports) = 0;
};

struct PluginClass {
  // The plug-in's URI: stable, never changed once released.
  std::string URI;
  // Name, vendor, version and category, as the product's other formats show them.
  framework::Info Info;
  // A new processor for one instance (no editor: the DSP binary links none).
  std::function<std::unique_ptr<framework::Processor>()> NewProcessor;
  // The port symbol of each parameter, in the registry's order.
  std::vector<std::string> Symbols;
  std::vector<OutputControl> Outputs;
  // Instantiation thread, after each activation of a processor made by
  // NewProcessor: the reader of its control outputs until the next
  // activation or its end (LV2 never runs those beside a run, so the reader
  // may keep what it reads from for that long). Empty when Outputs is.
  std::function<std::unique_ptr<OutputReader>(framework::Processor&)> NewOutputReader;
};

// Load time (static initialisation), before the host's first lv2_descriptor
// call, which fixes the descriptors. Publishes the product's plug-ins in the
// order lv2_descriptor reports them.
void RegisterClasses(std::vector<PluginClass> classes);
// Any thread after load.
const std::vector<PluginClass>& Classes();

}  // namespace kestrel::lv2
