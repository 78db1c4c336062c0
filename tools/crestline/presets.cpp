// presets: every factory program of every effect class as a preset file, in
// the folder layout hosts browse: DIR/<vendor>/<class name>/<program>.vstpreset.
#include <cstdio>

#include "../common/failure.h"
#include "../common/preset_file.h"
#include "../common/temp_output.h"
#include "commands.h"
#include "options.h"
#include "setup.h"

namespace kestrel::tools {

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const CommandLine& PresetsCommand() {
  static const CommandLine line{
      "presets",
      "Write every factory program as a .vstpreset file.",
      {"crestline presets BUNDLE --out-dir DIR"},
      {{"out-dir", "DIR", "DIR/<vendor>/<class name>/<program>.vstpreset"}},
      ""};
  return line;
}

void RunPresets(const std::vector<std::string>& args) {
  Options o = ParseOptions(PresetsCommand(), args);
  if (o.positional.size() != 1) Fail("presets needs exactly one BUNDLE argument");
  if (!o.Has("out-dir")) Fail("presets needs --out-dir DIR");
  Module module(o.positional[0]);
  const std::string vendorOfFactory = module.Factory().vendor;
  int written = 0;
  for (const auto& cls : module.Classes()) {
    if (!cls.IsAudioEffect()) continue;
    // The class's own vendor counts only when hasInfo2 is set and the text is not empty; otherwise
    // the factory's vendor names the folder.
    const std::string vendor = cls.hasInfo2 && !cls.vendor.empty() ? cls.vendor : vendorOfFactory;
    const std::string dir =
        o.Get("out-dir") + "/" + PresetFileName(vendor) + "/" + PresetFileName(cls.name);
    std::vector<std::string> programs;
    {
      // The probe serves only to list the programs. The names are copied out because it is
      // destroyed at the closing brace, before the writing instances are made.
      Instance probe(module, cls);
      auto lists = probe.ProgramLists();
      if (!lists.empty()) programs = lists[0].programs;
    }
    // Skipping here, before MakeFolders, leaves no empty folder for a class without programs.
    if (programs.empty()) continue;
    MakeFolders(dir);
    for (size_t p = 0; p < programs.size(); ++p) {
      // A fresh instance per program, so each file holds that program alone.
      Instance instance(module, cls);
      // p is the position in the first program list, so the selected program and the file name
      // taken from programs[p] belong together.
      instance.SelectProgram(static_cast<int32_t>(p));
      const std::string path = dir + "/" + PresetFileName(programs[p]) + ".vstpreset";
      // The extension in path makes StateFileBytes build a preset file instead of returning the
      // raw component state.
      const std::string bytes = StateFileBytes(instance, path);
      WriteFileAtomically(path, bytes.data(), bytes.size());
      ++written;
    }
  }
  if (written == 0) Fail(module.path() + " has no factory programs to write");
  std::printf("wrote %d preset files under %s\n", written, o.Get("out-dir").c_str());
}

}  // namespace kestrel::tools
