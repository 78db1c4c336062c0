// The clipper's two classes as every plug-in format names them: the VST3
// factory's class descriptors (classes.h) and the LV2 plug-ins (lv2/) read
// the same rows.
#pragma once

#include <array>
#include <string_view>

#include "framework/plugin/plugin_info.h"

namespace kestrel::crestline {

inline constexpr const char* kClipperID = "org.tessel-audio.crestline";
inline constexpr const char* kLegacyClipperID = "org.tessel-audio.crestline-2008";

struct ClipperClass {
  std::string_view id;
  std::string_view name;
  std::string_view vendor;
  bool legacy;
};

// In the factory's order: the current class, then the legacy one.
inline constexpr std::array<ClipperClass, 2> kClipperClasses = {{
    {kClipperID, "Crestline", "Tessel Audio Project", false},
    {kLegacyClipperID, "Crestline (2008)", "Tessel Audio Packages", true},
}};

// The class's description: its id, name and vendor, the build's version and
// the category "Fx|Distortion".
framework::Info ClassInfo(std::string_view id, std::string_view name, std::string_view vendor);
inline framework::Info ClassInfo(const ClipperClass& c) {
  return ClassInfo(c.id, c.name, c.vendor);
}

}  // namespace kestrel::crestline
