// The clipper's parameter table and factory program table. The row index of
// `controls` is the parameter id; each program holds one plain value per
// parameter, in id order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrel::crestline {

// Parameter ids.
enum ControlID : uint32_t {
  kInputGain = 0,
  kStage1Factor = 1,
  kStage1Order = 2,
  kStage1Bandwidth = 3,
  kStage2Factor = 4,
  kStage2Order = 5,
  kStage2Bandwidth = 6,
  kOutputGain = 7,
  kHardClip = 8,
};

inline constexpr int kControlCount = 9;
inline constexpr int kProgramCount = 9;
// The id of the framework's "Program" parameter.
inline constexpr uint32_t kProgramParameterID = 9;

struct Control {
  std::string_view name;
  std::string_view unit;  // empty when the parameter has none
  double min;
  double max;
  int64_t steps;  // 0 for a continuous parameter
};

struct Program {
  std::string_view name;
  std::array<double, kControlCount> values;  // plain values, by parameter id
};

extern const std::array<Control, kControlCount> controls;
extern const std::array<Program, kProgramCount> programs;

}  // namespace kestrel::crestline
