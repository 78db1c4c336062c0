// Command-line parsing for the crestline subcommands: positional arguments,
// flags and value options ("--name VALUE" or "--name=VALUE"), some repeatable.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrel::tools {

struct AcceptedOptions {
  std::set<std::string> flags;       // e.g. "json"
  std::set<std::string> single;      // value options given at most once
  std::set<std::string> repeatable;  // value options given any number of times
};

struct Options {
  std::vector<std::string> positional;
  std::set<std::string> flags;
  std::map<std::string, std::vector<std::string>> values;

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // The value of a single option, or `fallback`.
  std::string Get(const std::string& name, const std::string& fallback = {}) const;
  const std::vector<std::string>& All(const std::string& name) const;
};

// A whole text that is one finite decimal number (leading blanks allowed, as
// strtod takes them; nothing after it); false for anything else.
bool ParseDecimal(const std::string& text, double* out);

// Throws Failure for an unknown option, a missing value or a repeated single
// option; `command` names the subcommand in the messages.
Options ParseOptions(const std::string& command, const std::vector<std::string>& args,
                     const AcceptedOptions& accepted);

}  // namespace kestrel::tools
