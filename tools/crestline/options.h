// The command lines of the crestline subcommands (CLI11): each command's
// usage and options, read into positional arguments, flags and value options
// ("--name VALUE" or "--name=VALUE"), some repeatable; -h/--help prints the
// command's usage.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrel::tools {

struct OptionDescription {
  std::string name;         // without the dashes: "out-dir"
  std::string value;        // the value's name in the usage ("DIR"); empty for a flag
  std::string help;         // one line
  bool repeatable = false;  // a value option given any number of times
};

// What PARAM and VALUE mean, after the options of the commands that take
// --param or --automate.
inline constexpr char kValueNotes[] =
    "PARAM is a parameter's id or its title, ignoring case (crestline info lists\n"
    "both). VALUE is read as the plug-in reads typed text, with or without the unit\n"
    "(1=8, 1=8x, \"Input Gain=3\", 0=3dB, 8=on, Program=Light); a number with a\n"
    "trailing n is a normalised value (1=0.4667n).\n";

// The options several commands share.
OptionDescription ClassOption();    // --class N|NAME
OptionDescription ProgramOption();  // --program N|NAME
OptionDescription ParamOption();    // --param PARAM=VALUE, repeatable

// One subcommand's command line. Every command takes one BUNDLE.
struct CommandLine {
  std::string name;                   // "analyze"
  std::string summary;                // one line: what the command does
  std::vector<std::string> synopsis;  // its forms: "crestline analyze BUNDLE --out-dir DIR ..."
  std::vector<OptionDescription> options;
  std::string notes;  // paragraphs after the options; may be empty
};

struct Options {
  std::vector<std::string> positional;
  std::set<std::string> flags;
  std::map<std::string, std::vector<std::string>> values;  // only the options given

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // The value of a single option, or `fallback`.
  std::string Get(const std::string& name, const std::string& fallback = {}) const;
  const std::vector<std::string>& All(const std::string& name) const;
};

// Thrown once a command's usage was printed for -h or --help: the command
// does nothing more, and the tool exits with status 0.
struct UsageShown {};

// A whole text that is one finite decimal number (leading blanks allowed, as
// strtod takes them; nothing after it); false for anything else.
bool ParseDecimal(const std::string& text, double* out);

// A synopsis line ("crestline analyze BUNDLE ...") indented by `indent`
// blanks, broken into lines of at most 79 columns between its words (a
// bracketed group is one word), the further lines indented four more.
std::string WrapSynopsis(const std::string& form, int indent);

// The command's usage and options as -h/--help prints them: plain text.
std::string CommandUsage(const CommandLine& line);

// Reads `args` (the words after the command's name). Throws Failure naming
// the option for an unknown option, a missing value, a repeated single
// option or a value given to a flag; prints the usage on standard output and
// throws UsageShown for -h/--help.
Options ParseOptions(const CommandLine& line, const std::vector<std::string>& args);

}  // namespace kestrel::tools
