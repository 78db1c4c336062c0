// The clipper's two LV2 plug-ins: their stable URIs, their processors
// (without an editor: the DSP binary links no panel), the parameters' port
// symbols and, for the current class, the three meters as control outputs.
#pragma once

#include <vector>

#include "lv2/plugin_class.h"

namespace kestrel::crestline {

// Stable: never changed once released.
inline constexpr const char* kClipperURI = "http://tessel-audio.org/plugins/crestline";
inline constexpr const char* kLegacyClipperURI = "http://tessel-audio.org/plugins/crestline-2008";

// In the VST3 factory's class order.
std::vector<lv2::PluginClass> Lv2Plugins();

}  // namespace kestrel::crestline
