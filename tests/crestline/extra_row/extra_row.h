// One more row for the clipper's parameter table, put in front of every
// product source of the CrestlineExtraRow test module (-include): an input
// trim that adds to the input gain, with a small knob between the stage
// frames (drawn over them: the panel has no free place for one). It is the only thing that build
// adds; everything else it shows (the host's parameter, the state, the program bank, the engine and
// the editor) follows from the row.
#pragma once

#define CRESTLINE_EXTRA_ROWS                                 \
  {.id = 10,                                                 \
   .symbol = "input_trim",                                   \
   .name = "Input Trim",                                     \
   .unit = "dB",                                             \
   .min = -6,                                                \
   .max = 6,                                                 \
   .steps = 0,                                               \
   .kind = ParameterKind::Continuous,                        \
   .programs = {0, 0, 0, 0, 0, 0, 0, 0, 3},                  \
   .apply = [](Settings& s, double v) { s.inputGain += v; }, \
   .panel = tablerows::knob("Trim", 402, 300, 37, 350, KnobLook::Stage1, KnobText::Decibels)},
