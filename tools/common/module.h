// Loading a VST3 module the way a host does: resolve the bundle, dlopen the
// shared object, call ModuleEntry, take the factory from GetPluginFactory and
// read its information through the IPluginFactory table only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::tools {

struct FactoryDescription {
  std::string vendor;
  std::string url;
  std::string email;
  int32_t flags = 0;
};

struct ClassDescription {
  int32_t index = 0;
  std::array<char, 16> cid{};
  int32_t cardinality = 0;
  std::string category;
  std::string name;
  // From IPluginFactory2 when the factory offers it.
  bool hasInfo2 = false;
  uint32_t classFlags = 0;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  // From IPluginFactory3 when the factory offers it: the UTF-16 texts, decoded.
  bool hasInfoW = false;
  std::string unicodeName;
  std::string unicodeVendor;
  std::string unicodeVersion;

  // The 32 upper-case hex digits of the class id.
  std::string CidString() const;
  bool IsAudioEffect() const { return category == vst3::kVstAudioEffectClass; }
};

// The shared object of a bundle argument: a ".vst3" folder resolves to
// Contents/<arch>-linux/<Name>.so; any other path is taken as the .so itself.
std::string ResolveModulePath(const std::string& bundle);

class Module {
 public:
  // Throws Failure ("cannot load ...", "... does not export GetPluginFactory", ...).
  explicit Module(const std::string& bundle);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& path() const { return path_; }
  // The bundle's name: the folder name without ".vst3", or the file name
  // without ".so".
  const std::string& name() const { return name_; }
  vst3::IPluginFactory* factory() const { return factory_; }

  FactoryDescription Factory() const;
  // Which of IPluginFactory2 and IPluginFactory3 the factory answers.
  bool hasFactory2() const { return hasFactory2_; }
  bool hasFactory3() const { return hasFactory3_; }
  const std::vector<ClassDescription>& Classes() const { return classes_; }
  // A class by index ("0") or by name (exact, then ignoring case); throws
  // Failure when none matches.
  const ClassDescription& FindClass(const std::string& which) const;
  // The first audio effect class.
  const ClassDescription& FirstEffectClass() const;

 private:
  std::string path_;
  std::string name_;
  void* handle_ = nullptr;
  bool entered_ = false;
  vst3::IPluginFactory* factory_ = nullptr;
  bool hasFactory2_ = false;
  bool hasFactory3_ = false;
  std::vector<ClassDescription> classes_;
};

std::string HexId(const char* bytes16);

}  // namespace kestrel::tools
