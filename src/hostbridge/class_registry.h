// The registered classes and the factory information, fixed at load time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/published.h"
#include "framework/plugin/plugin_info.h"

namespace kestrel::hostbridge {

struct factoryClass {
  std::shared_ptr<const framework::Plugin> plugin;
  std::array<uint8_t, 16> cid{};
  std::string name;
  // What IPluginFactory2/3 add, read from the class's Info at registration.
  std::string vendor;
  std::string version;
  std::string subCategories;
};

using factoryClassList = std::vector<factoryClass>;

// The published class list (null until the first successful registration).
Published<const factoryClassList>& factoryClasses();
// What the factory reports.
framework::FactoryInfo& globalFactoryInfo();

}  // namespace kestrel::hostbridge
