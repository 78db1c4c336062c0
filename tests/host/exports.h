// The names a built binary exports (its defined dynamic symbols, as
// `nm -D --defined-only` lists them), for the tests that pin a module's
// export list. Throws std::runtime_error when nm cannot be run or fails.
#pragma once

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

namespace kestrel::testhost {

inline std::set<std::string> ExportedNames(const std::string& path) {
  const std::string cmd = "nm -D --defined-only '" + path + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + cmd);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    const auto space = s.rfind(' ');
    names.insert(space == std::string::npos ? s : s.substr(space + 1));
  }
  if (::pclose(p) != 0) throw std::runtime_error(cmd + " failed");
  return names;
}

}  // namespace kestrel::testhost
