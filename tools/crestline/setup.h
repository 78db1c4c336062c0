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
// Returns the program name of a loaded preset file (see LoadStateFile).
std::string ConfigureInstance(const Module& module, Instance& instance, const Options& options,
                              const std::string& stateOption);

// A lower-case name of letters, digits and '-' for output files ("Clip Art!"
// gives "clip-art"); empty when nothing of the name is left.
std::string FileSafeName(const std::string& name);

// Loads the state file `path` into `instance`: a preset file (by its
// extension or its header) or the raw component state. A preset of another
// class, or a damaged one, is refused before anything is loaded. Returns the
// program name the preset's Info chunk holds; empty for raw state or none.
std::string LoadStateFile(const Module& module, Instance& instance, const std::string& path);
// What to write to `path`: a preset file when it ends in ".vstpreset", the
// raw component state otherwise.
std::string StateFileBytes(Instance& instance, const std::string& path);

}  // namespace kestrel::tools
