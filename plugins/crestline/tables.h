// The clipper's parameter table, the one place a parameter is declared: each
// row states everything about it (id, LV2 symbol, title, unit, range, kind,
// its value in every factory program, how its plain value reaches the
// engine's settings and how the panel shows it). The parameter registry and
// its texts, the quantiser, the engine settings, the program bank, the
// display word and the panel's controls and readout are all made from the
// rows; sizes come from the table.
//
// A row's id and symbol never change once released (projects and LV2 hosts
// keep them). Ids are below 16 (the display word holds one in four bits) and
// never kProgramParameterID.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "crestline/engine/settings.h"
#include "crestline/quantize.h"

namespace kestrel::crestline {

// Parameter ids.
enum ParameterID : uint32_t {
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

// The id of the framework's "Program" parameter, which follows the table's.
inline constexpr uint32_t kProgramParameterID = 9;

// The factory programs, in the order of the host's program list.
inline constexpr std::array<std::string_view, 9> programNames = {
    "Default",   "Bypass",      "Light",     "Normal", "More",
    "Even More", "True Bypass", "Clip Art!", "Rippler"};
inline constexpr int kProgramCount = static_cast<int>(programNames.size());

enum class ParameterKind {
  Continuous,  // steps 0
  Stepped,     // whole numbers min..max, steps = max - min
  Switch,      // a list "Off" (0, alias "0"), "On" (1, alias "1")
  List,        // a list of `options`, values min..max
};

// How the panel shows a parameter.
enum class PanelControl { None, Knob, Switch };
// A knob's size and cap: the large gain knobs, the small knobs of stage 1
// (blue) and of stage 2 (sage).
enum class KnobLook { Large, Stage1, Stage2 };
// A knob's value text: "-0.5 dB" (one decimal, no "-0.0"), "16", "4×".
enum class KnobText { Decibels, Number, Factor };
// How a knob's pointer travels with the value: linearly, or with its square
// root (the low values get more of the knob's travel).
enum class KnobTaper { Linear, Root };

struct PanelFace {
  PanelControl control = PanelControl::None;
  // The caption (upper-cased on the plate) and the readout's name.
  std::string_view label;
  // Centre, radius and the centre line of the value text, in logical units.
  double x = 0, y = 0, r = 0, valueY = 0;
  KnobLook look = KnobLook::Stage1;
  KnobText text = KnobText::Number;
  KnobTaper taper = KnobTaper::Linear;
};

struct ParameterRow {
  uint32_t id;
  std::string_view symbol;  // the LV2 port symbol: a lowercase C identifier
  std::string_view name;    // the title (also the short title)
  std::string_view unit;    // empty when the parameter has none
  double min;
  double max;
  int64_t steps;  // 0 for a continuous parameter
  ParameterKind kind;
  // The plain value in each factory program, in programNames order; the
  // first ("Default") is the parameter's default.
  std::array<double, kProgramCount> programs;
  // Puts the quantised plain value into the engine's settings.
  void (*apply)(Settings& settings, double plain);
  PanelFace panel;
  // The option names of a List, for values min, min + 1, ...
  std::span<const std::string_view> options = {};

  constexpr double defaultPlain() const { return programs[0]; }
};

namespace tablerows {

inline constexpr PanelFace knob(std::string_view label, double x, double y, double r, double valueY,
                                KnobLook look, KnobText text, KnobTaper taper = KnobTaper::Linear) {
  return {PanelControl::Knob, label, x, y, r, valueY, look, text, taper};
}

}  // namespace tablerows

// The rows. `programs` lists the values in programNames order: Default,
// Bypass, Light, Normal, More, Even More, True Bypass, Clip Art!, Rippler.
inline constexpr auto controls = std::to_array<ParameterRow>(
    {{.id = kInputGain,
      .symbol = "input_gain",
      .name = "Input Gain",
      .unit = "dB",
      .min = -6,
      .max = 6,
      .steps = 0,
      .kind = ParameterKind::Continuous,
      .programs = {-0.1, 0, 0, 0, 0, 0, 0, 6, 6},
      .apply = [](Settings& s, double v) { s.inputGain = v; },
      .panel =
          tablerows::knob("Input Gain", 117, 200, 72, 329, KnobLook::Large, KnobText::Decibels)},
     {.id = kStage1Factor,
      .symbol = "stage1_factor",
      .name = "Stage 1: Oversampling Factor",
      .unit = "",
      .min = 1,
      .max = 16,
      .steps = 15,
      .kind = ParameterKind::Stepped,
      .programs = {4, 1, 2, 4, 8, 8, 1, 8, 8},
      .apply = [](Settings& s, double v) { s.stages[0].factor = static_cast<int>(v); },
      .panel =
          tablerows::knob("Oversampling", 311, 141, 37, 210, KnobLook::Stage1, KnobText::Factor)},
     {.id = kStage1Order,
      .symbol = "stage1_order",
      .name = "Stage 1: Filter Order",
      .unit = "",
      .min = 0,
      .max = 64,
      .steps = 64,
      .kind = ParameterKind::Stepped,
      .programs = {6, 0, 4, 8, 16, 16, 0, 16, 0},
      .apply = [](Settings& s, double v) { s.stages[0].order = static_cast<int>(v); },
      .panel = tablerows::knob("Filter Order", 311, 268, 37, 336, KnobLook::Stage1,
                               KnobText::Number, KnobTaper::Root)},
     {.id = kStage1Bandwidth,
      .symbol = "stage1_bandwidth",
      .name = "Stage 1: Transition Bandwidth",
      .unit = "%",
      .min = 0,
      .max = 100,
      .steps = 0,
      .kind = ParameterKind::Continuous,
      .programs = {99.5, 99.5, 99.5, 99.5, 99.5, 99.5, 99.5, 99.9, 99.9},
      .apply = [](Settings& s, double v) { s.stages[0].bandwidth = v; },
      .panel = {}},  // no control on the panel
     {.id = kStage2Factor,
      .symbol = "stage2_factor",
      .name = "Stage 2: Oversampling Factor",
      .unit = "",
      .min = 1,
      .max = 16,
      .steps = 15,
      .kind = ParameterKind::Stepped,
      .programs = {1, 1, 1, 1, 1, 8, 1, 1, 8},
      .apply = [](Settings& s, double v) { s.stages[1].factor = static_cast<int>(v); },
      .panel =
          tablerows::knob("Oversampling", 493, 141, 37, 210, KnobLook::Stage2, KnobText::Factor)},
     {.id = kStage2Order,
      .symbol = "stage2_order",
      .name = "Stage 2: Filter Order",
      .unit = "",
      .min = 0,
      .max = 64,
      .steps = 64,
      .kind = ParameterKind::Stepped,
      .programs = {0, 0, 0, 0, 0, 16, 0, 0, 16},
      .apply = [](Settings& s, double v) { s.stages[1].order = static_cast<int>(v); },
      .panel = tablerows::knob("Filter Order", 493, 268, 37, 336, KnobLook::Stage2,
                               KnobText::Number, KnobTaper::Root)},
     {.id = kStage2Bandwidth,
      .symbol = "stage2_bandwidth",
      .name = "Stage 2: Transition Bandwidth",
      .unit = "%",
      .min = 0,
      .max = 100,
      .steps = 0,
      .kind = ParameterKind::Continuous,
      .programs = {99.8, 99.5, 99.5, 99.5, 99.5, 99.8, 99.5, 99.7, 99.7},
      .apply = [](Settings& s, double v) { s.stages[1].bandwidth = v; },
      .panel = {}},  // no control on the panel
     {.id = kOutputGain,
      .symbol = "output_gain",
      .name = "Output Gain",
      .unit = "dB",
      .min = -6,
      .max = 6,
      .steps = 0,
      .kind = ParameterKind::Continuous,
      .programs = {0, 0, 0, 0, 0, 0, 0, 0, -2},
      .apply = [](Settings& s, double v) { s.outputGain = v; },
      .panel =
          tablerows::knob("Output Gain", 687, 200, 72, 329, KnobLook::Large, KnobText::Decibels)},
     {.id = kHardClip,
      .symbol = "hard_clip",
      .name = "Hard Clip",
      .unit = "",
      .min = 0,
      .max = 1,
      .steps = 1,
      .kind = ParameterKind::Switch,
      .programs = {0, 0, 0, 0, 0, 0, 0, 0, 0},
      .apply = [](Settings& s, double v) { s.hardClip = v > 0; },
      // The legacy class, without lamps, shows it further left (the studio).
      .panel = {.control = PanelControl::Switch, .label = "Hard Clip", .x = 698, .y = 418}},
#ifdef CRESTLINE_EXTRA_ROWS
     // A test build appends rows here to show that a row needs nothing else
     // (tests/crestline/extra_row).
     CRESTLINE_EXTRA_ROWS
#endif
    });

inline constexpr int kParameterCount = static_cast<int>(controls.size());

// The clipper's own rows come first, each at the index of its id (so that
// Processor::Controls()[id] is parameter id); rows added later take ids after
// the "Program" parameter's.
static_assert([] {
  for (uint32_t id = kInputGain; id <= kHardClip; ++id) {
    if (controls[id].id != id) return false;
  }
  return true;
}());

// The readout shows this parameter after a factory program is applied.
inline constexpr uint32_t kReadoutAfterProgram = kOutputGain;

// One factory program: its name and one plain value per row of `controls`.
struct Program {
  std::string_view name;
  std::array<double, kParameterCount> values;
};

// The factory programs, made from the rows' program values.
inline constexpr std::array<Program, kProgramCount> programs = [] {
  std::array<Program, kProgramCount> list{};
  for (size_t p = 0; p < list.size(); ++p) {
    list[p].name = programNames[p];
    for (size_t c = 0; c < controls.size(); ++c) list[p].values[c] = controls[c].programs[p];
  }
  return list;
}();

// The row index of parameter `id`, or controls.size() when no row has it.
constexpr size_t RowOf(uint32_t id) {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id == id) return i;
  }
  return controls.size();
}

// Not constexpr on purpose: when the table is checked at compile time, a
// fault stops the build at the call that names it.
inline const char* tableFault(const char* what) {
  return what;
}

// What is wrong with a table (null when nothing is): the registry, the
// quantiser, the display word, the panel and the LV2 ports rely on these.
// GCC with the sanitizers cannot compare a function pointer with null in a
// constant expression; that build leaves the check to TableFault's run-time
// calls (the table test).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFoldsFunctionPointers = false;
#else
inline constexpr bool kFoldsFunctionPointers = true;
#endif

constexpr const char* TableFault(std::span<const ParameterRow> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    const ParameterRow& row = table[i];
    if (row.id >= 16) return tableFault("an id does not fit the display word's four bits");
    if (row.id == kProgramParameterID) return tableFault("an id is the \"Program\" parameter's");
    if (row.name.empty()) return tableFault("a title is empty");
    if (row.symbol.empty() || !(row.symbol[0] >= 'a' && row.symbol[0] <= 'z')) {
      return tableFault("a symbol does not start with a lowercase letter");
    }
    for (char ch : row.symbol) {
      if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) {
        return tableFault("a symbol is not a lowercase C identifier");
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (table[j].id == row.id) return tableFault("two rows have one id");
      if (table[j].symbol == row.symbol) return tableFault("two rows have one symbol");
    }
    if (!(row.min < row.max)) return tableFault("a range is empty");
    switch (row.kind) {
      case ParameterKind::Continuous:
        if (row.steps != 0) return tableFault("a continuous parameter has steps");
        break;
      case ParameterKind::Switch:
        if (row.min != 0 || row.max != 1) return tableFault("a switch is not 0..1");
        [[fallthrough]];
      case ParameterKind::Stepped:
      case ParameterKind::List:
        if (row.steps <= 0 || static_cast<double>(row.steps) != row.max - row.min) {
          return tableFault("a stepped parameter does not move in steps of 1");
        }
        break;
    }
    if ((row.kind == ParameterKind::List) !=
        (row.options.size() == static_cast<size_t>(row.steps + 1) && row.options.size() > 0)) {
      return tableFault("a list does not name one option per step (or another kind names options)");
    }
    if ((kFoldsFunctionPointers || !std::is_constant_evaluated()) && row.apply == nullptr) {
      return tableFault("a row does not reach the engine's settings");
    }
    for (double v : row.programs) {
      if (!(v >= row.min && v <= row.max)) return tableFault("a program value is out of range");
      if (row.steps > 0 && v != static_cast<double>(static_cast<int64_t>(v))) {
        return tableFault("a program value falls between steps");
      }
    }
    const PanelFace& face = row.panel;
    if (face.control != PanelControl::None && face.label.empty())
      return tableFault("a control has no label");
    if (face.control == PanelControl::Knob && !(face.r > 0))
      return tableFault("a knob has no radius");
    if ((face.control == PanelControl::Switch) != (row.kind == ParameterKind::Switch)) {
      return tableFault("a switch is not shown as the panel's switch");
    }
  }
  return nullptr;
}

static_assert(TableFault(controls) == nullptr);

// Quantize for the row of parameter `id` (one of the table's).
inline double Quantize(ParameterID id, double normalized) {
  return Quantize(controls[RowOf(id)], normalized);
}

}  // namespace kestrel::crestline
