// crestline: a small command-line VST3 host for the Crestline module (or any
// module with a stereo effect class). It reaches the module only through its
// exported entry points and interface tables, as a DAW does.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../common/failure.h"
#include "build_version.h"
#include "commands.h"

namespace {

using namespace kestrel::tools;

struct Command {
  const CommandLine& (*commandLine)();
  void (*run)(const std::vector<std::string>& args);
};

// In the order the general usage lists them.
const Command kCommands[] = {
    {InfoCommand, RunInfo},         {RenderCommand, RunRender},   {StateCommand, RunState},
    {DemoCommand, RunDemo},         {PresetsCommand, RunPresets}, {AnalyzeCommand, RunAnalyze},
    {SnapshotCommand, RunSnapshot},
};

const Command* findCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (c.commandLine().name == name) return &c;
  }
  return nullptr;
}

// The general usage: every command's forms, then what each does.
std::string generalUsage() {
  std::string out = "Usage:\n";
  for (const Command& c : kCommands) {
    for (const std::string& form : c.commandLine().synopsis) out += WrapSynopsis(form, 2);
  }
  out += "  crestline help [COMMAND]\n  crestline --version\n\nCommands:\n";
  auto line = [&out](const std::string& name, const std::string& summary) {
    out += "  " + name + std::string(name.size() < 11 ? 11 - name.size() : 1, ' ') + summary + "\n";
  };
  for (const Command& c : kCommands) line(c.commandLine().name, c.commandLine().summary);
  line("help", "Print this usage, or a command's own (as COMMAND --help does).");
  line("--version", "Print the tool's version.");
  out +=
      "\nBUNDLE is a .vst3 bundle folder or the module's .so file. Every command answers\n"
      "-h and --help with its own usage and options.\n";
  return out;
}

void run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "--version" || command == "version") {
    std::printf("crestline %s\n", kestrel::kBuildVersion);
  } else if (command == "help" || command == "--help" || command == "-h") {
    if (args.empty()) {
      std::fputs(generalUsage().c_str(), stdout);
      return;
    }
    if (args.size() > 1) Fail("help takes one COMMAND, not " + std::to_string(args.size()));
    // help answers its own -h/--help as every command does.
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
      std::fputs(generalUsage().c_str(), stdout);
      return;
    }
    const Command* c = findCommand(args[0]);
    if (c == nullptr) Fail("unknown command \"" + args[0] + "\" (try crestline help)");
    std::fputs(CommandUsage(c->commandLine()).c_str(), stdout);
  } else if (const Command* c = findCommand(command)) {
    c->run(args);
  } else {
    Fail("unknown command \"" + command + "\" (try crestline help)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(generalUsage().c_str(), stderr);
    return 2;
  }
  std::string command = args.front();
  args.erase(args.begin());
  try {
    run(command, args);
  } catch (const UsageShown&) {
    // The usage is on standard output; nothing else to do.
  } catch (const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "crestline: %s\n", f.what());
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "crestline: internal error: %s\n", e.what());
    return 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "crestline: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
