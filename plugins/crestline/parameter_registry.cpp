/*
 * Builds framework parameters from the rows of `controls` and collects them in a registry.
 * NewParameterRegistry calls NewParameter for each row, which picks a builder by the row's kind
 * and then adds the quantiser and the default.
 */
#include "crestline/parameter_registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crestline/quantize.h"

namespace kestrel::crestline {

std::shared_ptr<param::Parameter> NewParameter(const ParameterRow& row) {
  const std::string name(row.name);
  // A Switch or List replaces this builder whole, so what is common to the kinds is set after the
  // switch.
  param::Builder b(row.id, name);
  switch (row.kind) {
    case ParameterKind::Switch:
      b = param::Builder::Choice(row.id, name, {{0, "Off", {"0"}}, {1, "On", {"1"}}});
      break;
    case ParameterKind::List: {
      std::vector<param::ChoiceOption> options;
      for (size_t i = 0; i < row.options.size(); ++i) {
        // With min 1, option 0 has the value 1 but the alias "0".
        const double value = row.min + static_cast<double>(i);
        options.push_back({value, std::string(row.options[i]), {std::to_string(i)}});
      }
      b = param::Builder::Choice(row.id, name, std::move(options));
      break;
    }
    case ParameterKind::Continuous:
    case ParameterKind::Stepped:
      b.param().Min = row.min;
      b.param().Max = row.max;
      b.param().Unit = std::string(row.unit);
      b.Steps(static_cast<int32_t>(row.steps));
      break;
  }
  // A stepped parameter reports the step the engine runs (halves to even),
  // not the framework's rounding of halves away from zero.
  if (row.steps > 0) {
    // Captures a copy of the row, since the function is kept after this call returns. On 1..16,
    // 0.1 gives 2.5 and so 2, not 3.
    b.param().denormalizeFunc = [row](double n) { return Quantize(row, n); };
  }
  b.Default(row.defaultPlain());
  return b.TryBuild().first;  // TableFault checked the row; the result is not checked
}

std::unique_ptr<param::Registry> NewParameterRegistry() {
  auto registry = std::make_unique<param::Registry>();
  for (const ParameterRow& row : controls) {
    // A failed add ends the process, so no caller gets a registry short of a row.
    if (Error err = registry->Add(NewParameter(row))) {
      std::fprintf(stderr, "kestrel: crestline: %s\n", err.Message().c_str());
      std::abort();
    }
  }
  return registry;
}

}  // namespace kestrel::crestline
