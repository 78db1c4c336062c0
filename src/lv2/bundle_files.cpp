/*
 * Builds the Turtle files of an LV2 bundle as text and writes them to a directory. GenerateBundle
 * reads the command line and calls BundleFiles, which makes one processor per class, derives its
 * port layout, and produces a description file for the class plus entries in the manifest and
 * presets files that all classes share. Presets come from applying the factory programs to that
 * same processor and reading its parameters back through the layout. All text is complete before
 * the first file is opened, so an error while generating leaves the directory untouched.
 */
#include "lv2/bundle_files.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "framework/param/parameter.h"
#include "framework/processor/processor.h"
#include "lv2/port_layout.h"

namespace kestrel::lv2 {

namespace {

// Opens each generated file, since prefixes declared in one Turtle file do not carry over to
// another. A new prefix used by any writer below has to be added here.
constexpr const char* kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle string literal.
std::string literal(std::string_view s) {
  // Quotes and backslashes get a backslash, and a newline becomes the two characters \n, because a
  // short Turtle string cannot run over a line end.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A port value as the host reads it: the shortest decimal that gives back
// the same 32-bit float, always with a point or an exponent (a decimal, not
// an integer literal).
std::string number(double v) {
  char buf[32];
  // Narrowed first so that the digits are the shortest for a float: 0.1 prints as 0.1 and not with
  // the extra digits its float value has as a double.
  const float f = static_cast<float>(v);
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, end);
  // A whole number such as 20 prints without a point and becomes 20.0; 0.5 and 1e+10 stay as they
  // are.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

// The LV2 unit of a parameter's unit text, or empty.
std::string unitOf(const std::string& unit) {
  static const std::pair<const char*, const char*> kUnits[] = {
      {"dB", "units:db"}, {"%", "units:pc"}, {"Hz", "units:hz"},
      {"ms", "units:ms"}, {"s", "units:s"},  {"kHz", "units:khz"},
  };
  // The match is exact, case included: "hz" finds nothing, and the port is then written without a
  // unit.
  for (const auto& [text, uri] : kUnits) {
    if (unit == text) return uri;
  }
  return "";
}

// The LV2 classes of the words of a category ("Fx|Distortion").
std::vector<std::string> classesOf(const std::string& category) {
  static const std::pair<const char*, const char*> kClasses[] = {
      {"Distortion", "lv2:DistortionPlugin"}, {"Delay", "lv2:DelayPlugin"},
      {"Reverb", "lv2:ReverbPlugin"},         {"EQ", "lv2:EQPlugin"},
      {"Dynamics", "lv2:DynamicsPlugin"},     {"Filter", "lv2:FilterPlugin"},
      {"Modulation", "lv2:ModulatorPlugin"},  {"Generator", "lv2:GeneratorPlugin"},
      {"Analyzer", "lv2:AnalyserPlugin"},     {"Spatial", "lv2:SpatialPlugin"},
      {"Pitch Shift", "lv2:PitchPlugin"},     {"Instrument", "lv2:InstrumentPlugin"},
  };
  std::vector<std::string> out;
  std::stringstream words(category);
  std::string word;
  // Words without an entry in the table are dropped: "Fx|Delay|Reverb" gives the delay and reverb
  // classes, in that order, and nothing for "Fx".
  while (std::getline(words, word, '|')) {
    for (const auto& [name, uri] : kClasses) {
      if (word == name) out.emplace_back(uri);
    }
  }
  return out;
}

// The version's first three numbers ("1.0.0" -> 1, 0, 0).
std::array<int, 3> versionOf(const std::string& version) {
  std::array<int, 3> v{};
  std::stringstream parts(version);
  std::string part;
  // Missing or non-numeric parts stay 0, and digits are read up to the first other character:
  // "2.3" gives 2, 3, 0 and "1.4.2-beta" gives 1, 4, 2.
  for (int& n : v) {
    if (!std::getline(parts, part, '.')) break;
    std::from_chars(part.data(), part.data() + part.size(), n);
  }
  return v;
}

// Writes the properties inside one port's brackets. The statement up to lv2:maximum ends without a
// separator, and each optional property after it brings its own leading " ;", so any combination
// of them stays valid Turtle.
void writeControlInput(std::ostringstream& out, uint32_t index, const Port& port) {
  const param::Parameter& p = *port.Parameter;
  out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << index << " ;\n"
      << "\t\tlv2:symbol " << literal(port.Symbol) << " ;\n"
      << "\t\tlv2:name " << literal(port.Name) << " ;\n"
      << "\t\tlv2:default " << number(p.Denormalize(p.DefaultValue)) << " ;\n"
      << "\t\tlv2:minimum " << number(p.Min) << " ;\n"
      << "\t\tlv2:maximum " << number(p.Max);
  const bool list = (p.Flags & param::kIsList) != 0;
  // A two-entry list over 0 to 1 is an on/off switch and gets no integer property or scale points.
  // A list with one step over 1 to 2 does not qualify and is written as an enumeration.
  const bool toggle = list && p.StepCount == 1 && p.Min == 0 && p.Max == 1;
  if (toggle) {
    out << " ;\n\t\tlv2:portProperty lv2:toggled";
  } else if (p.StepCount > 0) {
    out << " ;\n\t\tlv2:portProperty lv2:integer" << (list ? " , lv2:enumeration" : "");
    if (list) {
      // Runs to StepCount inclusive, because n steps join n + 1 values: Min 0 and StepCount 2 give
      // points at 0, 1 and 2. Taking Min + s as the plain value relies on the steps being 1 apart.
      for (int32_t s = 0; s <= p.StepCount; ++s) {
        const double plain = p.Min + s;
        out << (s == 0 ? " ;\n\t\tlv2:scalePoint " : " , ") << "[ rdfs:label "
            << literal(p.FormatValue(p.Normalize(plain))) << " ; rdf:value " << number(plain)
            << " ]";
      }
    }
  }
  const std::string unit = unitOf(p.Unit);
  if (!unit.empty()) out << " ;\n\t\tunits:unit " << unit;
  out << "\n";
}

void writePort(std::ostringstream& out, uint32_t index, const Port& port, const PluginClass& cls,
               const PortLayout& layout) {
  // The ports form one comma-separated list: index 0 opens it with the predicate and later ones
  // continue it. They must therefore be written in order from 0, with nothing in between, and the
  // caller ends the statement.
  out << (index == 0 ? "\tlv2:port [\n" : " , [\n");
  switch (port.Kind) {
    case PortKind::ControlInput:
      writeControlInput(out, index, port);
      break;
    case PortKind::AudioInput:
    case PortKind::AudioOutput:
      out << "\t\ta " << (port.Kind == PortKind::AudioInput ? "lv2:InputPort" : "lv2:OutputPort")
          << " , lv2:AudioPort ;\n"
          << "\t\tlv2:index " << index << " ;\n"
          << "\t\tlv2:symbol " << literal(port.Symbol) << " ;\n"
          << "\t\tlv2:name " << literal(port.Name) << "\n";
      break;
    case PortKind::ControlOutput: {
      // Output controls are numbered from FirstOutput(), so the difference is the position in
      // cls.Outputs: with a first output of 10, port 12 takes Outputs[2]. The layout has to come
      // from this same class.
      const OutputControl& o = cls.Outputs[index - layout.FirstOutput()];
      out << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
          << "\t\tlv2:index " << index << " ;\n"
          << "\t\tlv2:symbol " << literal(port.Symbol) << " ;\n"
          << "\t\tlv2:name " << literal(port.Name) << " ;\n"
          << "\t\tlv2:minimum " << number(o.Minimum) << " ;\n"
          << "\t\tlv2:maximum " << number(o.Maximum) << "\n";
      break;
    }
  }
  out << "\t]";
}

std::string description(const PluginClass& cls, const PortLayout& layout,
                        const BundleNames& names) {
  std::ostringstream out;
  out << kPrefixes;
  // A doap:Project too: doap:name and doap:maintainer apply to projects.
  out << "<" << cls.URI << ">\n\ta lv2:Plugin , doap:Project";
  for (const std::string& c : classesOf(cls.Info.Category)) out << " , " << c;
  // Only the second and third numbers are written: "1.4.2" gives minor version 4 and micro version
  // 2.
  const std::array<int, 3> version = versionOf(cls.Info.Version);
  out << " ;\n"
      << "\tdoap:name " << literal(cls.Info.Name) << " ;\n"
      << "\tdoap:maintainer [\n\t\tfoaf:name " << literal(cls.Info.Vendor) << "\n\t] ;\n"
      << "\tlv2:minorVersion " << version[1] << " ;\n"
      << "\tlv2:microVersion " << version[2] << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , urid:map ;\n"
      << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
  if (names.WithUI) out << "\tui:ui <" << UIURIOf(cls) << "> ;\n";
  for (uint32_t i = 0; i < layout.Ports.size(); ++i) {
    writePort(out, i, layout.Ports[i], cls, layout);
  }
  out << " .\n";
  return out.str();
}

// One factory program ready for output. Its URI goes into both the manifest and the presets file,
// the name and values into the presets file only.
struct preset {
  std::string uri;
  std::string name;
  std::vector<std::pair<std::string, double>> values;  // symbol, plain value
};

// The factory programs of a processor, each applied in turn and read back
// from its parameters, as the plain values of the control ports.
Result<std::vector<preset>> presetsOf(const PluginClass& cls, framework::Processor& processor,
                                      const PortLayout& layout) {
  std::vector<preset> out;
  auto* programs = dynamic_cast<framework::FactoryProgramProvider*>(&processor);
  // A processor without factory programs is no error; the class just gets no presets.
  if (programs == nullptr) return out;
  const framework::FactoryProgramList list = programs->FactoryPrograms();
  std::set<std::string> uris;
  for (size_t i = 0; i < list.Names.size(); ++i) {
    programs->ApplyFactoryProgram(static_cast<int32_t>(i));
    preset p{PresetURIOf(cls, list.Names[i]), list.Names[i], {}};
    // Different names can reduce to one URI: "Warm Pad" and "warm-pad" both end in warm-pad. The
    // host could not tell such presets apart, so generation stops.
    if (!uris.insert(p.uri).second) {
      return Error::New(cls.URI + ": two programs make the preset URI " + p.uri);
    }
    // The first layout.Controls ports are the control inputs, the ones read here through their
    // Parameter. The layout must belong to the processor the program was applied to, or the values
    // read would not be the program's.
    for (uint32_t c = 0; c < layout.Controls; ++c) {
      const param::Parameter& param = *layout.Ports[c].Parameter;
      p.values.emplace_back(layout.Ports[c].Symbol, param.Denormalize(param.GetNormalized()));
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

std::string DescriptionFileOf(const PluginClass& cls) {
  // Keeps what follows the last slash, or the whole URI when there is none: a URI ending in
  // "/gain" gives "gain.ttl". URIs that differ only before that slash share a name, which
  // BundleFiles refuses.
  const size_t slash = cls.URI.find_last_of('/');
  return cls.URI.substr(slash == std::string::npos ? 0 : slash + 1) + ".ttl";
}

// Letters are lowered, digits kept, and each run of other bytes becomes one hyphen, with none at
// either end: "Big Drive! (2)" gives "big-drive-2". The manifest and the presets file both use the
// result, and changing the rule changes the URIs of existing presets.
std::string PresetURIOf(const PluginClass& cls, const std::string& programName) {
  std::string slug;
  for (char c : programName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (keep) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return cls.URI + "/presets/" + slug;
}

// The description and the manifest both name the UI by this URI; the two must agree for a host to
// connect them.
std::string UIURIOf(const PluginClass& cls) {
  return cls.URI + "#ui";
}

Result<std::map<std::string, std::string>> BundleFiles(const std::vector<PluginClass>& classes,
                                                       const BundleNames& names) {
  std::map<std::string, std::string> files;
  std::ostringstream manifest, presets;
  manifest << kPrefixes;
  presets << kPrefixes;
  for (const PluginClass& cls : classes) {
    // One processor serves the whole pass for a class: LayoutOf takes the ports from it, and
    // presetsOf later applies the programs to it and reads the values through those ports.
    std::unique_ptr<framework::Processor> processor = cls.NewProcessor();
    if (processor == nullptr) return Error::New(cls.URI + ": no processor");
    Result<PortLayout> layout = LayoutOf(cls, *processor);
    if (layout.err) return layout.err;
    const std::string file = DescriptionFileOf(cls);
    // Checked before the store, because a second class with the same file name would silently
    // replace the first one's description.
    if (files.count(file) != 0) return Error::New(cls.URI + ": a second " + file);
    files[file] = description(cls, layout.value, names);
    manifest << "<" << cls.URI << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << names.Binary
             << "> ;\n\trdfs:seeAlso <" << file << "> .\n\n";
    if (names.WithUI) {
      manifest << "<" << UIURIOf(cls) << ">\n\ta ui:X11UI ;\n\tui:binary <" << names.UIBinary
               << "> ;\n\trdfs:seeAlso <" << names.UIDescription << "> .\n\n";
    }
    Result<std::vector<preset>> made = presetsOf(cls, *processor, layout.value);
    if (made.err) return made.err;
    for (const preset& p : made.value) {
      // The manifest holds just enough for a host to find the preset and the plugin it applies to;
      // label and port values are in the file named by rdfs:seeAlso.
      manifest << "<" << p.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << cls.URI
               << "> ;\n\trdfs:seeAlso <" << names.Presets << "> .\n\n";
      presets << "<" << p.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << cls.URI
              << "> ;\n\trdfs:label " << literal(p.name);
      // Port values are listed by symbol and not by index, so a symbol must match the one
      // writeControlInput gave the port. A preset without values skips the list and still ends
      // properly.
      for (size_t i = 0; i < p.values.size(); ++i) {
        presets << (i == 0 ? " ;\n\tlv2:port [\n" : " , [\n") << "\t\tlv2:symbol "
                << literal(p.values[i].first) << " ;\n\t\tpset:value " << number(p.values[i].second)
                << "\n\t]";
      }
      presets << " .\n\n";
    }
  }
  files["manifest.ttl"] = manifest.str();
  // Written even when no class has programs; the file then holds the prefixes alone.
  files[names.Presets] = presets.str();
  return files;
}

// Returns 0 when every file was written, 1 when generating or writing failed, and 2 for a wrong
// command line.
int GenerateBundle(const std::vector<PluginClass>& classes, int argc, char** argv) {
  BundleNames names;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ui") {
      // Accepted before or after the directory. A second directory, an empty argument or another
      // option leads to the usage message.
      names.WithUI = true;
    } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
      dir = arg;
    } else {
      std::fprintf(stderr, "usage: %s OUT_DIR [--ui]\n", argv[0]);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: %s OUT_DIR [--ui]\n", argv[0]);
    return 2;
  }
  Result<std::map<std::string, std::string>> files = BundleFiles(classes, names);
  if (files.err) {
    std::fprintf(stderr, "%s: %s\n", argv[0], files.err.Message().c_str());
    return 1;
  }
  for (const auto& [name, text] : files.value) {
    const std::string path = dir + "/" + name;
    // The directory must already exist, as opening a file does not create it. Binary mode keeps
    // the line ends the same on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // One check covers opening, writing and flushing, because a stream that failed earlier stays
    // failed. Files written before the failure remain in the directory.
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace kestrel::lv2
