// The crestline subcommands. Each takes the arguments after its name, prints
// its report on standard output and throws Failure on error.
#pragma once

#include <string>
#include <vector>

namespace kestrel::tools {

void RunInfo(const std::vector<std::string>& args);
void RunRender(const std::vector<std::string>& args);
void RunState(const std::vector<std::string>& args);
void RunDemo(const std::vector<std::string>& args);
void RunPresets(const std::vector<std::string>& args);
void RunAnalyze(const std::vector<std::string>& args);
void RunSnapshot(const std::vector<std::string>& args);

}  // namespace kestrel::tools
