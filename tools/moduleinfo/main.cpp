// moduleinfo: loads a built VST3 module through its factory and writes
// Contents/Resources/moduleinfo.json into its bundle, so hosts can list the
// classes without loading the library.
//
//   moduleinfo BUNDLE.vst3 [--version V] [--sub-categories "Fx|Distortion"]
//              [--sdk-version TEXT] [--out FILE]
//
// A factory that offers IPluginFactory2 supplies each class's vendor,
// version, sub-categories and flags itself; otherwise they come from the
// factory's vendor and the options.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/failure.h"
#include "../common/json.h"
#include "../common/module.h"
#include "../common/temp_output.h"

namespace kestrel::tools {
namespace {

// Empty parts are dropped: "Fx||EQ" gives "Fx" and "EQ", and an empty string gives an empty list.
std::vector<std::string> splitBar(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t bar = s.find('|', start);
    if (bar == std::string::npos) bar = s.size();
    if (bar > start) out.push_back(s.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// counts as absent.
bool isFile(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates one level only, so parents must be made first. An existing path is accepted, which lets
// the tool run again on the same bundle.
void ensureDir(const std::string& p) {
  if (mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) {
    Fail("cannot create folder " + p + ": " + std::strerror(errno));
  }
}

// An empty `bundle` or `out` means not given. `version` is also written as the module's own
// version, whatever the factory supplies for its classes.
struct Settings {
  std::string bundle;
  std::string version = "1.0.0";
  std::string subCategories;
  std::string sdkVersion = "VST 3.7.14";
  std::string out;
};

Settings parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own index, so the value is not read again as an option. It is taken as
    // it stands, even with a leading dash: "--version -x" sets the version to "-x".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("option " + a + " needs a value");
      return argv[++i];
    };
    if (a == "--version") {
      s.version = value();
    } else if (a == "--sub-categories") {
      s.subCategories = value();
    } else if (a == "--sdk-version") {
      s.sdkVersion = value();
    } else if (a == "--out") {
      s.out = value();
    } else if (a.size() > 1 && a[0] == '-') {
      Fail("unknown option " + a);
    } else if (s.bundle.empty()) {
      s.bundle = a;
    } else {
      Fail("more than one bundle given");
    }
  }
  if (s.bundle.empty()) {
    Fail("usage: moduleinfo BUNDLE.vst3 [--version V] [--sub-categories LIST] [--out FILE]");
  }
  while (s.bundle.size() > 1 && s.bundle.back() == '/') s.bundle.pop_back();
  return s;
}

void run(int argc, char** argv) {
  Settings s = parse(argc, argv);
  struct stat st {};
  bool isBundle = stat(s.bundle.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (s.out.empty()) {
    // Without a bundle folder there is no default place for the result, so a path that is not a
    // folder can be described only with --out.
    if (!isBundle) Fail(s.bundle + " is not a .vst3 bundle folder; give --out FILE");
    ensureDir(s.bundle + "/Contents");
    ensureDir(s.bundle + "/Contents/Resources");
    s.out = s.bundle + "/Contents/Resources/moduleinfo.json";
  }

  Module module(s.bundle);
  FactoryDescription f = module.Factory();
  Json root = Json::object();
  root["Name"] = module.name();
  root["Version"] = s.version;
  // The references into the tree are each last used before their parent gains another member, so a
  // container that moves its elements does no harm. Keep that order when adding fields.
  Json& fi = root["Factory Info"] = Json::object();
  fi["Vendor"] = f.vendor;
  fi["URL"] = f.url;
  fi["E-Mail"] = f.email;
  Json& flags = fi["Flags"] = Json::object();
  flags["Unicode"] = (f.flags & vst3::kUnicode) != 0;
  flags["Classes Discardable"] = (f.flags & vst3::kClassesDiscardable) != 0;
  flags["Component Non Discardable"] = (f.flags & vst3::kComponentNonDiscardable) != 0;

  Json& classes = root["Classes"] = Json::array();
  for (const auto& c : module.Classes()) {
    Json& j = classes.emplace_back(Json::object());
    std::string cid = c.CidString();
    j["CID"] = cid;
    j["Category"] = c.category;
    j["Name"] = c.name;
    // hasInfo2 is tested per class, so one factory may mix classes that describe themselves with
    // classes that take the fallbacks.
    j["Vendor"] = c.hasInfo2 ? c.vendor : f.vendor;
    j["Version"] = c.hasInfo2 ? c.version : s.version;
    j["SDKVersion"] = c.hasInfo2 ? c.sdkVersion : s.sdkVersion;
    std::string sub = c.hasInfo2 ? c.subCategories : s.subCategories;
    // Other classes get no "Sub Categories" key at all, rather than an empty array.
    if (c.IsAudioEffect()) {
      Json& subs = j["Sub Categories"] = Json::array();
      for (const auto& part : splitBar(sub)) subs.push_back(part);
    }
    j["Class Flags"] = static_cast<int64_t>(c.hasInfo2 ? c.classFlags : 0);
    j["Cardinality"] = c.cardinality;
    // Written even when it stays empty, as it does when the module is not a bundle folder.
    Json& snaps = j["Snapshots"] = Json::array();
    if (isBundle) {
      const std::pair<double, std::string> files[] = {{1.0, "_snapshot.png"},
                                                      {2.0, "_snapshot_2.0x.png"}};
      for (const auto& [scale, suffix] : files) {
        // Relative to the bundle's root, because this string is also what the JSON records; the
        // bundle path is added only for the check on disk.
        std::string rel = "Contents/Resources/Snapshots/" + cid + suffix;
        if (isFile(s.bundle + "/" + rel)) {
          Json& snap = snaps.emplace_back(Json::object());
          snap["Scale Factor"] = scale;
          snap["Path"] = rel;
        }
      }
    }
  }
  // The text is complete before the output is written, so a failure while loading or describing
  // the module does not replace an earlier result.
  std::string text = Dump(root);
  WriteFileAtomically(s.out, text.data(), text.size());
}

}  // namespace
}  // namespace kestrel::tools

int main(int argc, char** argv) {
  // The stack unwinds before the message is printed, so the Module and other locals of run are
  // already destroyed. The exit status is 1 on failure and 0 once the file is written.
  try {
    kestrel::tools::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "moduleinfo: %s\n", e.what());
    return 1;
  }
  return 0;
}
