/*
 * Copies the three views into strings and joins them with kBuildVersion and the fixed category in
 * one framework::Info.
 */
#include "crestline/class_info.h"

#include <string>

#include "build_version.h"

namespace kestrel::crestline {

framework::Info ClassInfo(std::string_view id, std::string_view name, std::string_view vendor) {
  return framework::Info{std::string(id), std::string(name), kBuildVersion, std::string(vendor),
                         "Fx|Distortion"};
}

}  // namespace kestrel::crestline
