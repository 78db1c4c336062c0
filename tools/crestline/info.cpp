// info: what a host learns from a module through its factory and instances.
#include <cstdio>
#include <memory>

#include "../common/failure.h"
#include "../common/instance.h"
#include "../common/json.h"
#include "commands.h"
#include "options.h"

namespace kestrel::tools {
namespace {

using namespace vst3;

// Bits without a name here are dropped, and the result is empty when none match; printText shows
// the raw value in hex next to the names so that nothing is lost.
std::string factoryFlagNames(int32_t flags) {
  std::string out;
  auto add = [&](int32_t bit, const char* name) {
    // The std::string around name is needed, because two C strings cannot be joined with +.
    if (flags & bit) out += (out.empty() ? "" : ", ") + std::string(name);
  };
  add(kClassesDiscardable, "Classes Discardable");
  add(kLicenseCheck, "License Check");
  add(kComponentNonDiscardable, "Component Non Discardable");
  add(kUnicode, "Unicode");
  return out;
}

// Returns "none" when neither known bit is set, even if other bits are; the hex value printed
// beside it still shows those.
std::string classFlagNames(uint32_t flags) {
  std::string out;
  if (flags & kDistributable) out += "Distributable";
  if (flags & kSimpleModeSupported) out += std::string(out.empty() ? "" : ", ") + "Simple Mode";
  return out.empty() ? "none" : out;
}

// Gives a list rather than one string, because the JSON report stores the names as an array while
// the text report joins them with "|". The order is that of the table, not of the bit values.
std::vector<std::string> paramFlagNames(int32_t flags) {
  std::vector<std::string> out;
  const std::pair<int32_t, const char*> names[] = {
      {kCanAutomate, "CanAutomate"},   {kIsReadOnly, "IsReadOnly"},
      {kIsWrapAround, "IsWrapAround"}, {kIsList, "IsList"},
      {kIsHidden, "IsHidden"},         {kIsProgramChange, "IsProgramChange"},
      {kIsBypass, "IsBypass"}};
  for (const auto& [bit, name] : names) {
    if (flags & bit) out.push_back(name);
  }
  return out;
}

// The separator goes in once out has text, so {"CanAutomate", "IsList"} with "|" becomes
// "CanAutomate|IsList" and an empty list gives an empty string.
std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

// Any value besides the two known types reads "other", so an unexpected bus type is still
// reported.
const char* busTypeName(int32_t t) {
  return t == kMain ? "main" : t == kAux ? "aux" : "other";
}

// The longest result is "0x" and eight digits plus the terminator, 11 bytes, so the buffer has
// room to spare. For example, 17 gives "0x11".
std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Holds plain results instead of a live instance, so both report styles can be written after the
// instance is gone.
struct ClassReport {
  ClassDescription cls;
  std::string error;  // instance could not be made
  std::vector<BusDescription> buses;
  std::vector<ParameterDescription> params;
  std::vector<std::string> defaultTexts;
  std::vector<ProgramList> programs;
};

// Only audio effect classes are instantiated; others come back with just their description. A
// Failure is stored as the class's error, so one class that cannot be opened does not end the
// report for the rest, while other exceptions still reach the caller.
ClassReport inspect(const Module& module, const ClassDescription& cls) {
  ClassReport r;
  r.cls = cls;
  if (!cls.IsAudioEffect()) return r;
  try {
    // Lives only inside the try block, so each instance is destroyed before the next class is
    // inspected and while the module is still loaded.
    Instance instance(module, cls);
    // Fixes the order of the bus list: audio inputs, audio outputs, event inputs, event outputs.
    for (int32_t media : {kAudio, kEvent}) {
      for (int32_t dir : {kInput, kOutput}) {
        auto b = instance.Buses(media, dir);
        r.buses.insert(r.buses.end(), b.begin(), b.end());
      }
    }
    r.params = instance.Parameters();
    for (const auto& p : r.params)
      r.defaultTexts.push_back(instance.ValueToString(p.id, p.defaultValue));
    r.programs = instance.ProgramLists();
  } catch (const Failure& f) {
    r.error = f.what();
  }
  return r;
}

// Builds the object from the top down through references to elements just added. Each reference is
// finished with before its parent gains another element; keep it that way, since growing the
// parent may move what it holds.
Json toJson(const ClassReport& r) {
  Json c = Json::object();
  c["index"] = r.cls.index;
  c["name"] = r.cls.name;
  c["category"] = r.cls.category;
  c["cid"] = r.cls.CidString();
  c["cardinality"] = r.cls.cardinality;
  // Without the extended class info these keys are left out rather than written empty, so a reader
  // can tell "not provided" from "blank".
  if (r.cls.hasInfo2) {
    c["vendor"] = r.cls.vendor;
    c["version"] = r.cls.version;
    c["subCategories"] = r.cls.subCategories;
    c["sdkVersion"] = r.cls.sdkVersion;
    c["classFlags"] = r.cls.classFlags;
  }
  if (r.cls.hasInfoW) {
    Json& w = c["unicode"] = Json::object();
    w["name"] = r.cls.unicodeName;
    w["vendor"] = r.cls.unicodeVendor;
    w["version"] = r.cls.unicodeVersion;
  }
  if (!r.error.empty()) c["error"] = r.error;
  // Other classes have no "buses", "parameters" or "programLists" key at all, whereas an audio
  // effect has all three even when they are empty arrays.
  if (!r.cls.IsAudioEffect()) return c;
  Json& buses = c["buses"] = Json::array();
  for (const auto& b : r.buses) {
    Json& j = buses.emplace_back(Json::object());
    j["media"] = b.mediaType == kAudio ? "audio" : "event";
    j["direction"] = b.direction == kInput ? "input" : "output";
    j["index"] = b.index;
    j["name"] = b.name;
    j["channels"] = b.channels;
    j["type"] = busTypeName(b.busType);
    // Decodes the one bit readers ask for most simply as true or false; the full bit set follows
    // under "flags".
    j["defaultActive"] = (b.flags & kDefaultActive) != 0;
    j["flags"] = b.flags;
  }
  Json& params = c["parameters"] = Json::array();
  for (size_t i = 0; i < r.params.size(); ++i) {
    const auto& p = r.params[i];
    Json& j = params.emplace_back(Json::object());
    j["id"] = p.id;
    j["title"] = p.title;
    j["shortTitle"] = p.shortTitle;
    j["units"] = p.units;
    j["stepCount"] = p.stepCount;
    j["default"] = p.defaultValue;
    j["defaultText"] = r.defaultTexts[i];
    j["unitId"] = p.unitId;
    j["flags"] = p.flags;
    Json& names = j["flagNames"] = Json::array();
    for (const auto& n : paramFlagNames(p.flags)) names.push_back(n);
  }
  Json& lists = c["programLists"] = Json::array();
  for (const auto& l : r.programs) {
    Json& j = lists.emplace_back(Json::object());
    j["id"] = l.id;
    j["name"] = l.name;
    Json& names = j["programs"] = Json::array();
    for (const auto& n : l.programs) names.push_back(n);
  }
  return c;
}

// Writes the same reports as toJson in aligned columns, straight to standard output. The module is
// needed for its path and for which factory interfaces it offers.
void printText(const Module& module, const FactoryDescription& f,
               const std::vector<ClassReport>& reports) {
  std::printf("module   %s\n", module.path().c_str());
  std::printf("factory  vendor \"%s\", url \"%s\", e-mail \"%s\", flags %s (%s)\n",
              f.vendor.c_str(), f.url.c_str(), f.email.c_str(),
              hex32(static_cast<uint32_t>(f.flags)).c_str(), factoryFlagNames(f.flags).c_str());
  // The base interface is printed unconditionally; the two later ones appear only if the module
  // was found to have them.
  std::printf("factory  interfaces IPluginFactory%s%s\n",
              module.hasFactory2() ? ", IPluginFactory2" : "",
              module.hasFactory3() ? ", IPluginFactory3" : "");
  std::printf("classes  %zu\n", reports.size());
  for (const auto& r : reports) {
    std::printf("\nclass %d  \"%s\"\n", r.cls.index, r.cls.name.c_str());
    std::printf("  category     %s\n", r.cls.category.c_str());
    std::printf("  class id     %s\n", r.cls.CidString().c_str());
    // The temporary string from to_string lives until the whole printf call ends, so its c_str()
    // is still valid when printed.
    std::printf("  cardinality  %s\n", r.cls.cardinality == kManyInstances
                                           ? "many instances"
                                           : std::to_string(r.cls.cardinality).c_str());
    if (r.cls.hasInfo2) {
      std::printf("  vendor       %s\n  version      %s\n  subcategory  %s\n", r.cls.vendor.c_str(),
                  r.cls.version.c_str(), r.cls.subCategories.c_str());
      std::printf("  sdk version  %s\n  class flags  %s (%s)\n", r.cls.sdkVersion.c_str(),
                  hex32(r.cls.classFlags).c_str(), classFlagNames(r.cls.classFlags).c_str());
    }
    if (r.cls.hasInfoW) {
      std::printf("  unicode      \"%s\" by \"%s\", version %s\n", r.cls.unicodeName.c_str(),
                  r.cls.unicodeVendor.c_str(), r.cls.unicodeVersion.c_str());
    }
    // A class with an error ends here, so the tables below are printed only for classes that were
    // inspected to the end.
    if (!r.error.empty()) {
      std::printf("  error        %s\n", r.error.c_str());
      continue;
    }
    if (!r.cls.IsAudioEffect()) continue;
    std::printf("  buses\n");
    for (const auto& b : r.buses) {
      std::printf("    %-5s %-6s %d  \"%s\"  %d ch  %s%s\n",
                  b.mediaType == kAudio ? "audio" : "event", b.direction == kInput ? "in" : "out",
                  b.index, b.name.c_str(), b.channels, busTypeName(b.busType),
                  (b.flags & kDefaultActive) ? ", default active" : "");
    }
    std::printf("  parameters (%zu)\n", r.params.size());
    // The widths must match those of the row format below, or the headings drift from their
    // columns. They pad but do not cut, so a title over 32 characters pushes the rest of its row
    // to the right.
    std::printf("    %4s  %-32s %-5s %5s  %-10s %s\n", "id", "title", "units", "steps", "default",
                "flags");
    for (size_t i = 0; i < r.params.size(); ++i) {
      const auto& p = r.params[i];
      char def[64];
      // Turned into text first so that the row can pad it on the right as a string; one third
      // becomes "0.333333".
      std::snprintf(def, sizeof def, "%.6g", p.defaultValue);
      std::printf("    %4u  %-32s %-5s %5d  %-10s %s  (default text \"%s\")\n", p.id,
                  p.title.c_str(), p.units.c_str(), p.stepCount, def,
                  join(paramFlagNames(p.flags), "|").c_str(), r.defaultTexts[i].c_str());
    }
    for (const auto& l : r.programs) {
      std::printf("  program list %d  \"%s\" (%zu programs)\n", l.id, l.name.c_str(),
                  l.programs.size());
      // Programs are numbered from 0, by their place in the list.
      for (size_t i = 0; i < l.programs.size(); ++i) {
        std::printf("    %2zu  %s\n", i, l.programs[i].c_str());
      }
    }
  }
}

}  // namespace

// The static is built on the first call and lasts until the program exits, so callers, and the
// help formatter that stores a reference, can hold on to the result.
const CommandLine& InfoCommand() {
  static const CommandLine line{"info",
                                "Describe a module: factory, classes, buses, parameters, programs.",
                                {"crestline info [--json] BUNDLE"},
                                {{"json", "", "print the description as JSON"}},
                                ""};
  return line;
}

void RunInfo(const std::vector<std::string>& args) {
  Options o = ParseOptions(InfoCommand(), args);
  if (o.positional.size() != 1) Fail("info needs exactly one BUNDLE argument");
  Module module(o.positional[0]);
  FactoryDescription f = module.Factory();
  std::vector<ClassReport> reports;
  // Every class is inspected before anything is printed, so an exception on the way leaves
  // standard output without half a report.
  for (const auto& cls : module.Classes()) reports.push_back(inspect(module, cls));

  if (!o.flags.count("json")) {
    printText(module, f, reports);
    return;
  }
  // The same facts as the text report, as one object: the module path, the factory with its
  // interfaces, then a class entry for each report in the module's order.
  Json root = Json::object();
  root["module"] = module.path();
  Json& factory = root["factory"] = Json::object();
  factory["vendor"] = f.vendor;
  factory["url"] = f.url;
  factory["email"] = f.email;
  factory["flags"] = f.flags;
  Json& faces = factory["interfaces"] = Json::array();
  faces.push_back("IPluginFactory");
  if (module.hasFactory2()) faces.push_back("IPluginFactory2");
  if (module.hasFactory3()) faces.push_back("IPluginFactory3");
  Json& classes = root["classes"] = Json::array();
  for (const auto& r : reports) classes.push_back(toJson(r));
  std::fputs(Dump(root).c_str(), stdout);
}

}  // namespace kestrel::tools
