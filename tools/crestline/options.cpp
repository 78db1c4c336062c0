/*
 * Turns a command's description into a CLI11 parser and its help text, and the parsed arguments
 * into plain Options. makeApp is the shared step: CommandUsage only asks the app for its help,
 * while ParseOptions runs it and then applies stricter rules on flags, repeats and unknown
 * options. Errors leave as Failure with messages worded here, and a help request leaves as
 * UsageShown once the text is printed.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../common/failure.h"

namespace kestrel::tools {
namespace {

// CLI11's help with the command's own synopsis as its usage lines, and the
// BUNDLE argument shown by its name alone.
class UsageFormatter : public CLI::Formatter {
 public:
  // Keeps a reference, so the CommandLine must outlive the app that owns this formatter.
  explicit UsageFormatter(const CommandLine& line) : line_(line) { column_width(28); }
  std::string make_usage(const CLI::App*, std::string) const override {
    std::string out = "Usage:\n";
    for (const std::string& form : line_.synopsis) out += WrapSynopsis(form, 2);
    return out;
  }
  std::string make_description(const CLI::App* app) const override {
    return CLI::Formatter::make_description(app) + "\n";
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    // An empty string drops the type text CLI11 would otherwise print after the positional's name.
    return option->get_positional() ? std::string() : CLI::Formatter::make_option_opts(option);
  }

 private:
  const CommandLine& line_;
};

// The app reading `line`'s command line into `out`; `flags` receives each
// flag's option.
std::unique_ptr<CLI::App> makeApp(const CommandLine& line, Options& out,
                                  std::vector<std::pair<std::string, CLI::Option*>>& flags) {
  auto app = std::make_unique<CLI::App>(line.summary, "crestline " + line.name);
  app->formatter(std::make_shared<UsageFormatter>(line));
  app->set_help_flag("-h,--help", "print this usage and exit");
  app->allow_extras();  // reported as unknown options below, naming the command
  if (!line.notes.empty()) app->footer(line.notes);
  // CLI11 stores references to the targets in out and fills them during parsing, so out must
  // outlive the app.
  app->add_option("BUNDLE", out.positional, "a .vst3 bundle folder or a module's .so file");
  for (const OptionDescription& o : line.options) {
    // An option with no value name is a flag; its pointer is kept so that ParseOptions can ask how
    // often it was given.
    if (o.value.empty()) {
      flags.emplace_back(o.name, app->add_flag("--" + o.name, o.help));
      continue;
    }
    // Each use takes exactly one value, so a BUNDLE after it is not swallowed. TakeAll keeps every
    // repeat, which lets ParseOptions reject duplicates itself.
    app->add_option("--" + o.name, out.values[o.name], o.help)
        ->type_name(o.value)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  return app;
}

}  // namespace

OptionDescription ClassOption() {
  return {"class", "N|NAME", "the class, by index or name (default: the first)"};
}
OptionDescription ProgramOption() {
  return {"program", "N|NAME", "the factory program, by index or name"};
}
OptionDescription ParamOption() {
  return {"param", "PARAM=VALUE", "set a parameter (any number of times)", true};
}

std::string WrapSynopsis(const std::string& form, int indent) {
  constexpr size_t kWidth = 79;
  // Words end at blanks outside brackets: "[--param PARAM=VALUE]..." stays whole.
  std::vector<std::string> words(1);
  // A stray closing bracket leaves the depth at 0 rather than making it negative, which would stop
  // blanks from splitting words.
  int depth = 0;
  for (char c : form) {
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == ' ' && depth == 0) {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  const std::string lead(static_cast<size_t>(indent), ' '), more = lead + "    ";
  std::string out, line;
  for (const std::string& w : words) {
    // Later lines are indented four more blanks. With indent 2 the first line holds 77 characters
    // of text and the others 73; a single longer word is not broken and overruns.
    const std::string& prefix = out.empty() ? lead : more;
    if (!line.empty() && prefix.size() + line.size() + 1 + w.size() > kWidth) {
      out += prefix + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  return out + (out.empty() ? lead : more) + line + "\n";
}

// Accepts the text only if strtod uses all of it, so "1.5x" fails, as do "1e999" (out of range),
// "inf" and "nan". On failure *out is left untouched.
bool ParseDecimal(const std::string& text, double* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // reject a good number.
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

// The shared empty list gives the returned reference something lasting to point to when the option
// was not given.
const std::vector<std::string>& Options::All(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = values.find(name);
  return it == values.end() ? none : it->second;
}

// Nothing is parsed; the empty Options only gives the app somewhere to bind its options.
std::string CommandUsage(const CommandLine& line) {
  Options unused;
  std::vector<std::pair<std::string, CLI::Option*>> flags;
  return makeApp(line, unused, flags)->help();
}

Options ParseOptions(const CommandLine& line, const std::vector<std::string>& args) {
  // CLI11 would read "--json=1" as setting the flag; a flag takes no value.
  for (const std::string& a : args) {
    if (a == "--") break;
    const size_t eq = a.find('=');
    if (a.rfind("--", 0) != 0 || eq == std::string::npos) continue;
    // For "--json=1" the "=" is at index 6, so substr(2, 4) yields "json".
    const std::string name = a.substr(2, eq - 2);
    for (const OptionDescription& o : line.options) {
      if (o.name == name && o.value.empty()) Fail("option --" + name + " takes no value");
    }
  }

  Options out;
  std::vector<std::pair<std::string, CLI::Option*>> flags;
  auto app = makeApp(line, out, flags);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads from the back
  try {
    // The help and mismatch exceptions both derive from ParseError, so their handlers have to
    // stand before the general one.
    app->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app->help().c_str(), stdout);
    throw UsageShown{};
  } catch (const CLI::ArgumentMismatch& e) {
    // Every value option takes one value: "--out: 1 required DIR missing".
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    if (name.rfind("--", 0) == 0) Fail("option " + name + " needs a value");
    Fail(line.name + ": " + what);
  } catch (const CLI::ParseError& e) {
    Fail(line.name + ": " + e.what());
  }
  for (const std::string& a : app->remaining()) {
    if (a == "--") continue;
    // A lone "-" is too short to count as an option and is kept as a positional argument.
    if (a.size() > 1 && a[0] == '-') Fail("unknown option " + a + " for " + line.name);
    out.positional.push_back(a);
  }
  for (const auto& [name, option] : flags) {
    if (option->count() > 0) out.flags.insert(name);
  }
  // makeApp created an entry for every value option. Those still empty were not given and are
  // erased, so values ends up holding only options the user wrote.
  for (const OptionDescription& o : line.options) {
    auto it = out.values.find(o.name);
    if (it == out.values.end()) continue;
    if (it->second.empty()) {
      out.values.erase(it);
    } else if (!o.repeatable && it->second.size() > 1) {
      Fail("option --" + o.name + " given more than once");
    }
  }
  return out;
}

}  // namespace kestrel::tools
