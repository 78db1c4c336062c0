// The clipper's parameters as the framework holds them, made from the
// parameter table alone: the processor registers them, and a user interface
// in another process (the LV2 UI) makes the same registry for the texts,
// formatting, parsing and quantised plain values it shows.
#pragma once

#include <memory>

#include "crestline/tables.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline {

// The parameter of one row, at its default: title, unit, range, steps and
// flags from the row; a Switch or List gets its option texts; a stepped
// parameter's plain value and text are the quantiser's (halves to even).
std::shared_ptr<param::Parameter> NewParameter(const ParameterRow& row);

// Any thread, before the registry is shared. One parameter per row of
// `controls`, in row order, each at its default. Both classes have the same
// parameters. The framework's "Program" parameter (kProgramParameterID) is
// not among them: the component adds it when it makes an instance.
std::unique_ptr<param::Registry> NewParameterRegistry();

}  // namespace kestrel::crestline
