// Steps shared by the subcommands that make an instance: choosing the class,
// loading a state, selecting a program and setting parameter values, in that
// order (so explicit values win over the program's, and both over the state).
#pragma once

#include <memory>
#include <string>

#include "../common/instance.h"
#include "../common/module.h"
#include "options.h"

namespace kestrel::tools {

const ClassDescription& ChooseClass(const Module& module, const Options& options);
// Applies --state-in (or `stateOption`), --program and every --param.
void ConfigureInstance(Instance& instance, const Options& options, const std::string& stateOption);

}  // namespace kestrel::tools
