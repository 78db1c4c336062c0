// state: write an instance's state to a file, or load one and show what it
// restores.
#include <cstdio>

#include "../common/failure.h"
#include "../common/preset_file.h"
#include "../common/temp_output.h"
#include "commands.h"
#include "setup.h"

namespace kestrel::tools {

const CommandLine& StateCommand() {
  static const CommandLine line{
      "state",
      "Write an instance's state to a file, or load one and show it.",
      {"crestline state BUNDLE --out FILE[.vstpreset] [--class N|NAME] [--program N|NAME] "
       "[--param PARAM=VALUE]...",
       "crestline state BUNDLE --in FILE [--class N|NAME]"},
      {{"out", "FILE", "write the state (.vstpreset: a preset file)"},
       {"in", "FILE", "load a state or preset file, show its values"},
       ClassOption(),
       ProgramOption(),
       ParamOption()},
      kValueNotes};
  return line;
}

// Both options may be given together: the state is loaded, listed and then written. With a raw
// state for --in and a .vstpreset name for --out, this turns the raw state into a preset file.
void RunState(const std::vector<std::string>& args) {
  Options o = ParseOptions(StateCommand(), args);
  if (o.positional.size() != 1) Fail("state needs exactly one BUNDLE argument");
  if (!o.Has("in") && !o.Has("out")) Fail("state needs --in FILE or --out FILE");

  Module module(o.positional[0]);
  const ClassDescription& cls = ChooseClass(module, o);
  Instance instance(module, cls);
  // Naming "in" as the state option loads --in through the shared setup. --program and --param are
  // applied after it, so they affect both the table and the written file.
  const std::string presetProgram = ConfigureInstance(module, instance, o, "in");

  if (o.Has("in")) {
    std::printf("state %s restores:\n", o.Get("in").c_str());
    if (IsPresetPath(o.Get("in")) && !presetProgram.empty()) {
      std::printf("preset of program \"%s\"\n", presetProgram.c_str());
    }
    std::printf("%4s  %-32s %-20s %s\n", "id", "title", "normalised", "value");
    for (const auto& p : instance.Parameters()) {
      // Read back from the instance rather than from the file, so the table shows what the plug-in
      // holds after loading.
      double v = instance.GetNormalized(p.id);
      std::string text = instance.ValueToString(p.id, v);
      if (!p.units.empty()) text += " " + p.units;
      // 17 significant digits are enough to get the identical double back from the text; 0.1
      // prints as 0.10000000000000001.
      std::printf("%4u  %-32s %-20.17g %s\n", p.id, p.title.c_str(), v, text.c_str());
    }
  }
  if (o.Has("out")) {
    std::string bytes = StateFileBytes(instance, o.Get("out"));
    WriteFileAtomically(o.Get("out"), bytes.data(), bytes.size());
    // The same extension test as in StateFileBytes, so the word printed matches the format
    // written.
    std::printf("wrote %zu bytes of %s to %s\n", bytes.size(),
                IsPresetPath(o.Get("out")) ? "preset" : "state", o.Get("out").c_str());
  }
}

}  // namespace kestrel::tools
