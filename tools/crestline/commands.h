// The crestline subcommands. Each takes the arguments after its name, prints
// its report on standard output and throws Failure on error (UsageShown
// after printing its usage for -h/--help); its spec is its command line.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace kestrel::tools {

const CommandSpec& InfoCommand();
const CommandSpec& RenderCommand();
const CommandSpec& StateCommand();
const CommandSpec& DemoCommand();
const CommandSpec& PresetsCommand();
const CommandSpec& AnalyzeCommand();
const CommandSpec& SnapshotCommand();

void RunInfo(const std::vector<std::string>& args);
void RunRender(const std::vector<std::string>& args);
void RunState(const std::vector<std::string>& args);
void RunDemo(const std::vector<std::string>& args);
void RunPresets(const std::vector<std::string>& args);
void RunAnalyze(const std::vector<std::string>& args);
void RunSnapshot(const std::vector<std::string>& args);

}  // namespace kestrel::tools
