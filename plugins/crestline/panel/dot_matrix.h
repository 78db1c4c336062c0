// The readout's 5 × 7 dot-matrix character set.
#pragma once

#include <array>
#include <cstdint>

namespace kestrel::crestline::panel {

// Five columns, left to right; bit 0 of a column is the top row, bit 6 the
// bottom. A character outside the set is blank.
std::array<uint8_t, 5> dotColumns(char32_t c);

}  // namespace kestrel::crestline::panel
