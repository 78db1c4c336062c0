/*
 * Builds the ordered port list of one plug-in class and refuses a class whose declarations do not
 * fit together. LayoutOf compares the symbol count with the processor's parameters first, then
 * appends control inputs, audio inputs, audio outputs and control outputs, and checks the symbols
 * of the finished list last. That order must match the offsets PortLayout computes from its
 * counts, because Instance indexes the host's port pointers with them.
 */
#include "lv2/port_layout.h"

#include <set>

#include "core/format.h"
#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"

namespace kestrel::lv2 {

namespace {

// LV2 symbols are C identifiers: [A-Za-z_][A-Za-z0-9_]*.
bool validSymbol(const std::string& s) {
  // The loop accepts a digit at any position, so a leading one is refused here: "2x" fails, "x2"
  // passes.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The audio ports of one direction: "in_l", "in_r" for a stereo bus, "in"
// for a mono one, "in_1".. otherwise; buses after the first add their index.
void addAudio(PortLayout& layout, const bus::Configuration* buses, int32_t direction) {
  const bool input = direction == bus::kInput;
  const char* word = input ? "in" : "out";
  const char* title = input ? "In" : "Out";
  const int32_t count = buses ? buses->Count(bus::kAudio, direction) : 0;
  for (int32_t b = 0; b < count; ++b) {
    const bus::Info* info = buses->Bus(bus::kAudio, direction, b);
    const int32_t channels = info ? info->ChannelCount : 0;
    // The second stereo input bus (b = 1) gives the symbols "in2_l" and "in2_r", named "In 2 L"
    // and "In 2 R".
    const std::string prefix = std::string(word) + (b > 0 ? std::to_string(b + 1) : "");
    const std::string name = std::string(title) + (b > 0 ? " " + std::to_string(b + 1) : "");
    for (int32_t c = 0; c < channels; ++c) {
      Port p;
      p.Kind = input ? PortKind::AudioInput : PortKind::AudioOutput;
      if (channels == 2) {
        p.Symbol = prefix + (c == 0 ? "_l" : "_r");
        p.Name = name + (c == 0 ? " L" : " R");
      } else if (channels == 1) {
        p.Symbol = prefix;
        p.Name = name;
      } else {
        p.Symbol = prefix + "_" + std::to_string(c + 1);
        p.Name = name + " " + std::to_string(c + 1);
      }
      // Each port added also raises its direction's count; FirstAudioOutput and FirstOutput would
      // point at the wrong ports if the two drifted apart.
      layout.Ports.push_back(std::move(p));
      (input ? layout.AudioInputs : layout.AudioOutputs)++;
    }
  }
}

}  // namespace

Result<PortLayout> LayoutOf(const PluginClass& cls, framework::Processor& processor) {
  const param::Registry* registry = processor.GetParameters();
  const std::vector<param::Parameter*> params =
      registry ? registry->All() : std::vector<param::Parameter*>{};
  const std::string where = cls.URI + ": ";
  // Symbols pair with parameters by position alone; equal counts keep cls.Symbols[i] in range
  // below.
  if (params.size() != cls.Symbols.size()) {
    return Error::New(fmt::Printf("%s%d parameters but %d port symbols", where.c_str(),
                                  static_cast<int>(params.size()),
                                  static_cast<int>(cls.Symbols.size())));
  }
  if (!cls.Outputs.empty() && !cls.NewOutputReader) {
    return Error::New(where + "control outputs without a reader");
  }
  PortLayout layout;
  for (size_t i = 0; i < params.size(); ++i) {
    Port p;
    p.Kind = PortKind::ControlInput;
    p.Symbol = cls.Symbols[i];
    p.Name = params[i]->Name;
    // Not owned by the layout: Instance::apply sets the parameter through this pointer while the
    // processor lives.
    p.Parameter = params[i];
    layout.Ports.push_back(std::move(p));
  }
  layout.Controls = static_cast<uint32_t>(params.size());
  const bus::Configuration* buses = processor.GetBuses();
  addAudio(layout, buses, bus::kInput);
  addAudio(layout, buses, bus::kOutput);
  for (const OutputControl& o : cls.Outputs) {
    Port p;
    p.Kind = PortKind::ControlOutput;
    p.Symbol = o.Symbol;
    p.Name = o.Name;
    layout.Ports.push_back(std::move(p));
  }
  layout.Outputs = static_cast<uint32_t>(cls.Outputs.size());
  // One set covers all kinds of port, so a parameter with the symbol "in_l" collides with a stereo
  // input's left channel.
  std::set<std::string> seen;
  for (const Port& p : layout.Ports) {
    if (!validSymbol(p.Symbol)) {
      return Error::New(where + "port symbol " + fmt::Quote(p.Symbol) + " is not a C identifier");
    }
    if (!seen.insert(p.Symbol).second) {
      return Error::New(where + "port symbol " + fmt::Quote(p.Symbol) + " is used twice");
    }
  }
  return layout;
}

}  // namespace kestrel::lv2
