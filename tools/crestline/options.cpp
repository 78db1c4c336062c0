#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "../common/failure.h"

namespace kestrel::tools {

bool ParseDecimal(const std::string& text, double* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end != begin + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::string Options::Get(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() || it->second.empty() ? fallback : it->second.front();
}

const std::vector<std::string>& Options::All(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = values.find(name);
  return it == values.end() ? none : it->second;
}

Options ParseOptions(const std::string& command, const std::vector<std::string>& args,
                     const AcceptedOptions& accepted) {
  Options out;
  bool onlyPositional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (!onlyPositional && a.size() > 1 && a[0] == '-') {
        Fail("unknown option " + a + " for " + command);
      }
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a.substr(2);
    std::string value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (accepted.flags.count(name)) {
      if (inlineValue) Fail("option --" + name + " takes no value");
      out.flags.insert(name);
      continue;
    }
    bool single = accepted.single.count(name) != 0;
    if (!single && accepted.repeatable.count(name) == 0) {
      Fail("unknown option --" + name + " for " + command);
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) Fail("option --" + name + " needs a value");
      value = args[++i];
    }
    if (single && out.Has(name)) Fail("option --" + name + " given more than once");
    out.values[name].push_back(value);
  }
  return out;
}

}  // namespace kestrel::tools
