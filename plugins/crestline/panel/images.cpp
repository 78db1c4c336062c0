#include "crestline/panel/images.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "crestline/panel/panel_images.h"
#include "ui/skin/picture.h"

namespace kestrel::crestline::panel {

const painter::ImageBuffer& Decoded(Picture which) {
  static constexpr std::string_view names[] = {
      "steel.png",      "assets/gain.png", "assets/blue.png",   "assets/sage.png",
      "assets/off.png", "assets/on.png",   "assets/button.png",
  };
  const std::string_view name = names[static_cast<int>(which)];
  const auto bytes = images::Find(name);
  // The pictures are part of the build; one missing is a broken build.
  if (bytes.empty()) throw std::logic_error("crestline panel: no embedded " + std::string(name));
  return skin::Decoded(bytes);
}

}  // namespace kestrel::crestline::panel
