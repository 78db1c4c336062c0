// The VST3 preset file (.vstpreset): a header with the component's class id,
// the chunks back to back, then a list of (id, offset, size) entries. This
// host writes and reads the chunks a simple plug-in needs: "Comp" (the
// component state), "Cont" (the controller state) and "Info" (a small UTF-8
// XML text naming the program).
#pragma once

#include <optional>
#include <string>

namespace kestrel::tools {

struct Preset {
  std::string classId;  // 32 upper-case hex digits of the component class id
  std::string componentState;
  std::optional<std::string> controllerState;
  std::string programName;  // from the Info chunk; empty when absent
};

// The bytes of a preset file.
std::string EncodePreset(const Preset& preset);

// Reads a preset file. Throws Failure with one line naming `source` for a
// damaged header or chunk list, a chunk that points outside the file, or a
// missing "Comp" chunk.
Preset DecodePreset(const std::string& bytes, const std::string& source);

// Whether `bytes` start like a preset file (the "VST3" header id).
bool LooksLikePreset(const std::string& bytes);
// Whether `path` names a preset file by its extension.
bool IsPresetPath(const std::string& path);

// `name` made safe as a preset file or folder name: the characters
// \ * ? / : < > | become '_'.
std::string PresetFileName(const std::string& name);

}  // namespace kestrel::tools
