// How an oversampling factor is read from text, wherever it is typed: the
// host's getParamValueByString, and so the panel's entry box and the tool's
// --param, which fall back to the parameter's own reading.
#pragma once

#include <string_view>

#include "core/error.h"

namespace kestrel::crestline {

// The factor of `text`: a number (as param::ParseNumber reads it), alone or
// followed by the multiplication sign the panel shows ("8\u00D7") or by the
// letter x or X that users type for it ("8x", "8 X"); blanks may stand
// between the number and the sign. An error for anything else.
Result<double> ParseFactorText(std::string_view text);

}  // namespace kestrel::crestline
