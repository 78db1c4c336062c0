// The crestline subcommands. Each takes the arguments after its name, prints
// its report on standard output and throws Failure on error (UsageShown
// after printing its usage for -h/--help); its line is its command line.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace kestrel::tools {

const CommandLine& InfoCommand();
const CommandLine& RenderCommand();
const CommandLine& StateCommand();
const CommandLine& DemoCommand();
const CommandLine& PresetsCommand();
const CommandLine& AnalyzeCommand();
const CommandLine& SnapshotCommand();

void RunInfo(const std::vector<std::string>& args);
void RunRender(const std::vector<std::string>& args);
void RunState(const std::vector<std::string>& args);
void RunDemo(const std::vector<std::string>& args);
void RunPresets(const std::vector<std::string>& args);
void RunAnalyze(const std::vector<std::string>& args);
void RunSnapshot(const std::vector<std::string>& args);

}  // namespace kestrel::tools
