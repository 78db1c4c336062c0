// Parameter values as the user writes them on the command line. A parameter
// is named by its id or its title (exact, ignoring case). A value is read the
// way the plug-in reads typed text (its own getParamValueByString), after an
// optional unit suffix is dropped ("8", "3dB", "-0.5 dB", "On", "Light"); a
// number with a trailing "n" is a normalised value ("0.4667n").
#pragma once

#include <string>

#include "../common/instance.h"
#include "block_renderer.h"

namespace kestrel::tools {

struct ParamAssignment {
  vst3::ParamID id = 0;
  double value = 0;  // normalised
};

// The parameter named by `which` (an id or a title); throws Failure when none
// matches.
ParameterDescription FindParameter(const Instance& instance, const std::string& which);
// "PARAM=VALUE"; throws Failure for an unknown parameter or a refused value.
ParamAssignment ParseParamAssignment(const Instance& instance, const std::string& text);
// "PARAM:SECONDS:VALUE" at `sampleRate`: the point lands on sample
// round(SECONDS * rate). The title may itself hold colons.
AutomationPoint ParseAutomationPoint(const Instance& instance, const std::string& text,
                                     double sampleRate);
// The normalised value of VALUE for `param`; a refusal is one line that names
// the parameter and what it accepts.
double ParseParamValue(const Instance& instance, const ParameterDescription& param,
                       const std::string& text);

// Program by index or name (exact, then ignoring case) in the first program
// list; throws Failure when none matches.
int32_t FindProgram(const Instance& instance, const std::string& which);

}  // namespace kestrel::tools
