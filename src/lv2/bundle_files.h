// The Turtle files of an LV2 bundle, made from the registered plug-ins:
// their parameters (through a processor of each), their port layout and
// their factory programs. The build runs this (through the product's
// generator), so the descriptions cannot disagree with the binary.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "lv2/plugin_class.h"

namespace kestrel::lv2 {

struct BundleNames {
  std::string Binary = "crestline_dsp.so";
  std::string Presets = "presets.ttl";
  // The UI lines (ui:ui in each description, the UI in the manifest) are
  // written only when the build makes the UI binary.
  bool WithUI = false;
  std::string UIBinary = "crestline_ui.so";
  std::string UIDescription = "crestline_ui.ttl";
};

// The description file of a plug-in: the last segment of its URI + ".ttl".
std::string DescriptionFileOf(const PluginClass& cls);
// The URI of a plug-in's factory program: URI + "/presets/" + the name in
// lower case, every run of other characters than letters and digits one "-".
std::string PresetURIOf(const PluginClass& cls, const std::string& programName);
// The UI of a plug-in: URI + "#ui".
std::string UIURIOf(const PluginClass& cls);

// File name -> contents: manifest.ttl, one description per plug-in and the
// presets file.
Result<std::map<std::string, std::string>> BundleFiles(const std::vector<PluginClass>& classes,
                                                       const BundleNames& names);

// The generator's command line: OUT_DIR [--ui]; writes every file. Returns
// the process's exit status.
int GenerateBundle(const std::vector<PluginClass>& classes, int argc, char** argv);

}  // namespace kestrel::lv2
