// A look at the pictures in place: the plate, knobs with shadows, ticks and
// pointers, lamps and the button, painted with the skin brush as the panel
// places them.
#pragma once

#include <filesystem>

namespace artwork {

int Preview(const std::filesystem::path& images, double scale, const std::filesystem::path& out);

}  // namespace artwork
