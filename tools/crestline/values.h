// Parameter values as the user writes them on the command line: a normalised
// number (0..1), a plain number followed by the parameter's unit ("3dB",
// "99.5%"), or a text the plug-in's own getParamValueByString accepts ("On").
#pragma once

#include <string>

#include "../common/instance.h"
#include "block_renderer.h"

namespace kestrel::tools {

struct ParamAssignment {
  vst3::ParamID id = 0;
  double value = 0;  // normalised
};

// "ID=VALUE"; throws Failure for an unknown id or a refused value.
ParamAssignment ParseParamAssignment(const Instance& instance, const std::string& text);
// "ID:SECONDS:VALUE" at `sampleRate`: the point lands on sample
// round(SECONDS * rate).
AutomationPoint ParseAutomationPoint(const Instance& instance, const std::string& text,
                                     double sampleRate);
// The normalised value of VALUE for parameter `id`.
double ParseParamValue(const Instance& instance, vst3::ParamID id, const std::string& text);

// Program by index or name (exact, then ignoring case) in the first program
// list; throws Failure when none matches.
int32_t FindProgram(const Instance& instance, const std::string& which);

}  // namespace kestrel::tools
