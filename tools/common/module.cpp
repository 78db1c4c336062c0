/*
 * Turns a bundle path into a loaded VST3 module with its class list already read. The Module
 * constructor resolves the path, opens the shared object, runs ModuleEntry, takes the factory and
 * copies each class record it can read into classes_; the lookups then search that list without
 * calling the plug-in again. Only Factory() goes back to the factory table. The destructor undoes
 * the loading in reverse, and a constructor that fails while loading does its own undoing before
 * it throws.
 */
#include "module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "failure.h"
#include "host_objects.h"

namespace kestrel::tools {

using namespace vst3;

namespace {

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

bool isDir(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

// Trailing slashes go first, so "a/Foo.vst3/" gives "Foo.vst3" and not an empty name.
std::string baseName(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string HexId(const char* bytes16) {
  std::string out;
  char buf[3];
  for (int i = 0; i < 16; ++i) {
    // The cast stops sign extension: where char is signed, byte 0x80 would print as FFFFFF80 and
    // be cut to "FF" by the three-byte buffer.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(bytes16[i]));
    out += buf;
  }
  return out;
}

std::string ClassDescription::CidString() const {
  return HexId(cid.data());
}

std::string ResolveModulePath(const std::string& bundle) {
  if (bundle.empty()) Fail("no bundle given");
  if (!exists(bundle)) Fail("cannot load " + bundle + ": no such file or folder");
  if (!isDir(bundle)) return bundle;
  std::string name = baseName(bundle);
  if (!endsWith(name, ".vst3"))
    Fail("cannot load " + bundle + ": a folder that is not a .vst3 bundle");
  name = name.substr(0, name.size() - 5);
  struct utsname u {};
  std::string arch = uname(&u) == 0 ? u.machine : "x86_64";
  // On an x86_64 machine "dir/Foo.vst3" becomes "dir/Foo.vst3/Contents/x86_64-linux/Foo.so"; the
  // inner name comes from the folder name, so a renamed bundle folder no longer resolves.
  std::string so = bundle + "/Contents/" + arch + "-linux/" + name + ".so";
  if (!exists(so)) {
    Fail("cannot load " + bundle + ": the bundle has no Contents/" + arch + "-linux/" + name +
         ".so");
  }
  return so;
}

Module::Module(const std::string& bundle) {
  path_ = ResolveModulePath(bundle);
  std::string base = baseName(isDir(bundle) ? bundle : path_);
  for (const char* suffix : {".vst3", ".so"}) {
    if (endsWith(base, suffix)) base = base.substr(0, base.size() - std::string(suffix).size());
  }
  name_ = base;

  dlerror();
  // RTLD_NODELETE: the module's code and data stay mapped after dlclose until
  // the process ends, so nothing it still references (its load-time
  // registrations, a leak checker's view of them) dangles while we exit.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // RTLD_NOW binds every function symbol during dlopen, so an unresolved one ends here with a
  // message and not in a later call into the module.
  if (handle_ == nullptr) {
    const char* err = dlerror();
    Fail("cannot load " + path_ + ": " + (err != nullptr ? err : "unknown error"));
  }
  auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(handle_, "ModuleEntry"));
  auto exitProc = reinterpret_cast<ModuleExitProc>(dlsym(handle_, "ModuleExit"));
  auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle_, "GetPluginFactory"));
  // The destructor does not run for an object whose constructor throws, so these failures must
  // close the handle themselves. Fail throws, so control does not come back from here.
  auto closeAndFail = [&](const std::string& msg) {
    dlclose(handle_);
    handle_ = nullptr;
    Fail(msg);
  };
  if (getFactory == nullptr) closeAndFail(path_ + " does not export GetPluginFactory");
  if (entry == nullptr || exitProc == nullptr) {
    closeAndFail(path_ + " does not export ModuleEntry and ModuleExit, which a Linux module must");
  }
  if (!entry(handle_)) closeAndFail(path_ + ": ModuleEntry failed");
  entered_ = true;
  factory_ = getFactory();
  // A factory without a table cannot even be released, since release is reached through that
  // table, so the pointer is simply dropped. ModuleEntry has succeeded by now, so ModuleExit must
  // run before the handle is closed.
  if (factory_ == nullptr || factory_->lpVtbl == nullptr) {
    factory_ = nullptr;
    exitProc();
    entered_ = false;
    closeAndFail(path_ + ": GetPluginFactory returned no factory");
  }

  // Class list, with the richer IPluginFactory2 and IPluginFactory3 records
  // when offered. Each is one pointer to its (longer) table.
  struct Factory2 {
    const IPluginFactory2Vtbl* lpVtbl;
  };
  struct Factory3 {
    const IPluginFactory3Vtbl* lpVtbl;
  };
  // A successful queryInterface hands over a reference, which is why f2 and f3 are released once
  // the class list is complete.
  auto query = [&](const Uid& iid) -> void* {
    void* obj = nullptr;
    if (factory_->lpVtbl->queryInterface(factory_, iid.data(), &obj) != kResultOk) return nullptr;
    return obj;
  };
  auto* f2 = static_cast<Factory2*>(query(kIPluginFactory2IID));
  auto* f3 = static_cast<Factory3*>(query(kIPluginFactory3IID));
  hasFactory2_ = f2 != nullptr;
  hasFactory3_ = f3 != nullptr;
  int32_t count = factory_->lpVtbl->countClasses(factory_);
  for (int32_t i = 0; i < count; ++i) {
    PClassInfo info{};
    // A class whose basic record cannot be read is left out, so positions in classes_ can differ
    // from factory indices; c.index keeps the factory's own number.
    if (factory_->lpVtbl->getClassInfo(factory_, i, &info) != kResultOk) continue;
    ClassDescription c;
    c.index = i;
    std::copy(info.cid, info.cid + 16, c.cid.begin());
    c.cardinality = info.cardinality;
    c.category = FromField(info.category, sizeof info.category);
    c.name = FromField(info.name, sizeof info.name);
    if (f2 != nullptr) {
      PClassInfo2 info2{};
      // The flag is set per class, after the call succeeds: a factory may offer the interface and
      // still refuse the record for one class, whose extra fields then stay empty.
      if (f2->lpVtbl->getClassInfo2(f2, i, &info2) == kResultOk) {
        c.hasInfo2 = true;
        c.classFlags = info2.classFlags;
        c.subCategories = FromField(info2.subCategories, sizeof info2.subCategories);
        c.vendor = FromField(info2.vendor, sizeof info2.vendor);
        c.version = FromField(info2.version, sizeof info2.version);
        c.sdkVersion = FromField(info2.sdkVersion, sizeof info2.sdkVersion);
      }
    }
    if (f3 != nullptr) {
      PClassInfoW infoW{};
      if (f3->lpVtbl->getClassInfoUnicode(f3, i, &infoW) == kResultOk) {
        c.hasInfoW = true;
        c.unicodeName = FromUtf16(infoW.name, 64);
        c.unicodeVendor = FromUtf16(infoW.vendor, 64);
        c.unicodeVersion = FromUtf16(infoW.version, 64);
      }
    }
    classes_.push_back(c);
  }
  ReleaseInterface(f3);
  ReleaseInterface(f2);
}

Module::~Module() {
  // The factory's code belongs to the module, so its reference is given back before ModuleExit and
  // dlclose.
  ReleaseInterface(factory_);
  if (handle_ != nullptr) {
    if (entered_) {
      if (auto exitProc = reinterpret_cast<ModuleExitProc>(dlsym(handle_, "ModuleExit")))
        exitProc();
    }
    dlclose(handle_);
  }
}

FactoryDescription Module::Factory() const {
  PFactoryInfo info{};
  FactoryDescription d;
  // A refusal is not an error here: the caller gets empty texts and zero flags.
  if (factory_->lpVtbl->getFactoryInfo(factory_, &info) != kResultOk) return d;
  d.vendor = FromField(info.vendor, sizeof info.vendor);
  d.url = FromField(info.url, sizeof info.url);
  d.email = FromField(info.email, sizeof info.email);
  d.flags = info.flags;
  return d;
}

const ClassDescription& Module::FindClass(const std::string& which) const {
  // An argument made only of digits is taken as an index and is not tried as a name afterwards. It
  // is compared with c.index, not used as a position: if class 1 was skipped, "2" still finds the
  // factory's class 2. The returned reference points into classes_ and lives as long as the
  // Module.
  if (!which.empty() && std::all_of(which.begin(), which.end(), ::isdigit)) {
    long index = std::strtol(which.c_str(), nullptr, 10);
    for (const auto& c : classes_) {
      if (c.index == index) return c;
    }
    Fail("no class " + which + " in " + path_ + " (it has " + std::to_string(classes_.size()) +
         (classes_.size() == 1 ? " class)" : " classes)"));
  }
  // The exact pass runs over the whole list first, so with classes "GAIN" and "Gain" the argument
  // "Gain" finds the second, while "gain" falls through to the next loop and finds the first.
  for (const auto& c : classes_) {
    if (c.name == which) return c;
  }
  for (const auto& c : classes_) {
    if (lower(c.name) == lower(which)) return c;
  }
  Fail("no class named \"" + which + "\" in " + path_);
}

const ClassDescription& Module::FirstEffectClass() const {
  // First means the factory's order; classes of other categories, such as separate controllers,
  // are passed over.
  for (const auto& c : classes_) {
    if (c.IsAudioEffect()) return c;
  }
  Fail(path_ + " has no audio effect class");
}

}  // namespace kestrel::tools
