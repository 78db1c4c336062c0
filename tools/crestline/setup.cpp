/*
 * Turns the shared command-line options into a configured instance, and converts between an
 * instance and the bytes of a state or preset file. ConfigureInstance drives the sequence and
 * calls LoadStateFile for the state option. StateFileBytes is the reverse path, but leaves the
 * writing to its caller.
 */
#include "setup.h"

#include <cctype>

#include "../common/failure.h"
#include "../common/preset_file.h"
#include "../common/temp_output.h"
#include "values.h"

namespace kestrel::tools {

// Runs of blanks, dashes and underscores become one dash, with none at either end; other
// characters vanish without a trace. " Deep -- Bass_2 " gives "deep-bass-2" and "A&B" gives "ab".
std::string FileSafeName(const std::string& name) {
  std::string out;
  // The unsigned type matters: isalnum and tolower are undefined for negative values other than
  // EOF.
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if ((c == ' ' || c == '-' || c == '_' || c == '\t') && !out.empty() &&
               out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

const ClassDescription& ChooseClass(const Module& module, const Options& options) {
  if (options.Has("class")) return module.FindClass(options.Get("class"));
  return module.FirstEffectClass();
}

std::string LoadStateFile(const Module& module, Instance& instance, const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  // Either sign is enough to treat the file as a preset; the bytes are taken as raw state only
  // when both the extension and the header say otherwise.
  if (!IsPresetPath(path) && !LooksLikePreset(bytes)) {
    instance.SetState(bytes);
    return {};
  }
  Preset preset = DecodePreset(bytes, path);
  if (preset.classId != instance.cls().CidString()) {
    // This search only improves the message: a class of the same module is named, any other is
    // shown by its id.
    for (const auto& c : module.Classes()) {
      if (c.CidString() == preset.classId) {
        Fail(path + " is a preset of \"" + c.name + "\", not of \"" + instance.cls().name + "\"");
      }
    }
    Fail(path + " is a preset of another plug-in (class " + preset.classId + "), not of \"" +
         instance.cls().name + "\"");
  }
  // The order a host loads a preset in.
  instance.SetState(preset.componentState);
  // The controller part is optional; absent or empty, the controller is left as SetState left it.
  if (preset.controllerState && !preset.controllerState->empty()) {
    instance.SetControllerState(*preset.controllerState);
  }
  return preset.programName;
}

// The path's extension alone decides the format; the program name stored in a preset is what
// LoadStateFile returns later.
std::string StateFileBytes(Instance& instance, const std::string& path) {
  if (!IsPresetPath(path)) return instance.GetState();
  Preset preset;
  preset.classId = instance.cls().CidString();
  preset.componentState = instance.GetState();
  preset.controllerState = instance.GetControllerState();
  preset.programName = instance.CurrentProgramName();
  return EncodePreset(preset);
}

std::string ConfigureInstance(const Module& module, Instance& instance, const Options& options,
                              const std::string& stateOption) {
  std::string presetProgram;
  if (!stateOption.empty() && options.Has(stateOption)) {
    presetProgram = LoadStateFile(module, instance, options.Get(stateOption));
  }
  if (options.Has("program")) instance.SelectProgram(FindProgram(instance, options.Get("program")));
  // Parse every value before setting any, so a refused one changes nothing.
  std::vector<ParamAssignment> values;
  for (const auto& text : options.All("param"))
    values.push_back(ParseParamAssignment(instance, text));
  // Applied in list order, so for 1=3 followed by 1=8 the parameter ends at 8.
  for (const auto& a : values) instance.SetNormalized(a.id, a.value);
  return presetProgram;
}

}  // namespace kestrel::tools
