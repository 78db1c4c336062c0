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

const char kUsage[] =
    "usage:\n"
    "  crestline info [--json] BUNDLE\n"
    "  crestline render BUNDLE --in IN --out OUT.wav [--class N|NAME] [--program N|NAME]\n"
    "                   [--param PARAM=VALUE]... [--automate PARAM:SECONDS:VALUE]... [--block N]\n"
    "                   [--state-in FILE] [--state-out FILE]\n"
    "  crestline state BUNDLE --out FILE[.vstpreset] [--class N|NAME] [--program N|NAME] [--param "
    "PARAM=VALUE]...\n"
    "  crestline state BUNDLE --in FILE [--class N|NAME]\n"
    "  crestline demo BUNDLE [--out-dir DIR]\n"
    "  crestline presets BUNDLE --out-dir DIR\n"
    "  crestline analyze BUNDLE --out-dir DIR [--class N|NAME] [--program N|NAME|--all-programs]\n"
    "                    [--param PARAM=VALUE]... [--rate R]\n"
    "  crestline snapshot BUNDLE --out FILE.png [--class N|NAME] [--program N|NAME]\n"
    "                   [--param PARAM=VALUE]... [--state-in FILE] [--scale S]\n"
    "  crestline --version\n"
    "\n"
    "BUNDLE is a .vst3 folder or the module's .so file. PARAM is a parameter's id or its\n"
    "title (ignoring case). VALUE is read as the plug-in reads typed text, with or without\n"
    "the unit (1=8, \"Input Gain=3\", 0=3dB, 8=on, Program=Light); a number with a trailing\n"
    "n is a normalised value (1=0.4667n).\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel::tools;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = args.front();
  args.erase(args.begin());
  try {
    if (command == "info") {
      RunInfo(args);
    } else if (command == "render") {
      RunRender(args);
    } else if (command == "state") {
      RunState(args);
    } else if (command == "demo") {
      RunDemo(args);
    } else if (command == "presets") {
      RunPresets(args);
    } else if (command == "analyze") {
      RunAnalyze(args);
    } else if (command == "snapshot") {
      RunSnapshot(args);
    } else if (command == "--version" || command == "version") {
      std::printf("crestline %s\n", kestrel::kBuildVersion);
    } else if (command == "help" || command == "--help" || command == "-h") {
      std::fputs(kUsage, stdout);
    } else {
      Fail("unknown command \"" + command + "\" (try crestline help)");
    }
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
