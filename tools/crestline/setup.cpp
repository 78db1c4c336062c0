#include "setup.h"

#include "../common/temp_output.h"
#include "values.h"

namespace kestrel::tools {

const ClassDescription& ChooseClass(const Module& module, const Options& options) {
  if (options.Has("class")) return module.FindClass(options.Get("class"));
  return module.FirstEffectClass();
}

void ConfigureInstance(Instance& instance, const Options& options, const std::string& stateOption) {
  if (!stateOption.empty() && options.Has(stateOption)) {
    instance.SetState(ReadWholeFile(options.Get(stateOption)));
  }
  if (options.Has("program")) instance.SelectProgram(FindProgram(instance, options.Get("program")));
  // Parse every value before setting any, so a refused one changes nothing.
  std::vector<ParamAssignment> values;
  for (const auto& text : options.All("param"))
    values.push_back(ParseParamAssignment(instance, text));
  for (const auto& a : values) instance.SetNormalized(a.id, a.value);
}

}  // namespace kestrel::tools
