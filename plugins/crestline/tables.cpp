/*
 * Holds two tables joined by position: value c of a program belongs to row c of `controls`, so
 * inserting or moving a row needs the same change in each program.
 */
#include "tables.h"

namespace kestrel::crestline {

// Each row gives title, unit, minimum, maximum and steps. Steps is maximum minus minimum where the
// values are whole numbers (1..16 has 15) and 0 where they are continuous.
const std::array<Control, kControlCount> controls = {{
    {"Input Gain", "dB", -6, 6, 0},
    {"Stage 1: Oversampling Factor", "", 1, 16, 15},
    {"Stage 1: Filter Order", "", 0, 64, 64},
    {"Stage 1: Transition Bandwidth", "%", 0, 100, 0},
    {"Stage 2: Oversampling Factor", "", 1, 16, 15},
    {"Stage 2: Filter Order", "", 0, 64, 64},
    {"Stage 2: Transition Bandwidth", "%", 0, 100, 0},
    {"Output Gain", "dB", -6, 6, 0},
    {"Hard Clip", "", 0, 1, 1},
}};

// In dB, F1, O1, TB1 %, F2, O2, TB2 %, Out dB, Hard.
const std::array<Program, kProgramCount> programs = {{
    {"Default", {-0.1, 4, 6, 99.5, 1, 0, 99.8, 0, 0}},
    {"Bypass", {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0}},
    {"Light", {0, 2, 4, 99.5, 1, 0, 99.5, 0, 0}},
    {"Normal", {0, 4, 8, 99.5, 1, 0, 99.5, 0, 0}},
    {"More", {0, 8, 16, 99.5, 1, 0, 99.5, 0, 0}},
    {"Even More", {0, 8, 16, 99.5, 8, 16, 99.8, 0, 0}},
    {"True Bypass", {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0}},
    {"Clip Art!", {6, 8, 16, 99.9, 1, 0, 99.7, 0, 0}},
    {"Rippler", {6, 8, 0, 99.9, 8, 16, 99.7, -2, 0}},
}};

}  // namespace kestrel::crestline
