#include "lv2/plugin_class.h"

#include <utility>

namespace kestrel::lv2 {

namespace {
// Made on first use, so a registration from another file's static
// initialiser finds it; never freed, so no exit-time destructor runs while a
// host still holds a descriptor.
std::vector<PluginClass>& registered() {
  static auto* list = new std::vector<PluginClass>();
  return *list;
}
}  // namespace

void RegisterClasses(std::vector<PluginClass> classes) {
  registered() = std::move(classes);
}

const std::vector<PluginClass>& Classes() {
  return registered();
}

}  // namespace kestrel::lv2
