/*
 * Checks how a control's value becomes text and how typed text becomes a value again. Split cuts
 * an entry into number and unit, Shown and Editable format a normalized value, ParseEntry turns
 * text back into a normalized value or nothing, and Snap puts it on a step. Each test builds its
 * own parameter, and the Common hooks, where set, replace the parameter's own formatting or
 * parsing.
 */
#include "ui/panelkit/value_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel::panelkit {
namespace {

// EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a function
// that returns one.
std::shared_ptr<param::Parameter> make(param::Builder b) {
  auto [p, err] = b.TryBuild();
  EXPECT_FALSE(err) << err.Message();
  return p;
}

// With steps at 0 the builder's Steps is not called. A range of 1 to 5 with 4 steps lands on whole
// numbers, so "3.4" becomes 0.6, then step 2 of 4, which is 3.
std::shared_ptr<param::Parameter> linear(const char* name, double min, double max, const char* unit,
                                         int steps = 0) {
  param::Builder b(1, name);
  b.param().Min = min, b.param().Max = max, b.param().Unit = unit;
  if (steps > 0) b.Steps(steps);
  return make(b);
}

TEST(ValueText, SplitTakesTheLeadingNumber) {
  // An exponent needs a digit, so "1e Hz" leaves its "e" to the unit, and a lone point is no
  // number. A second point ends the number. The comma stays as typed.
  struct Case {
    const char* text;
    const char* number;
    const char* unit;
  } cases[] = {
      {"  2k ", "2", "k"},      {"0.5 s", "0.5", "s"}, {"12,5", "12,5", ""},
      {"-.25dB", "-.25", "dB"}, {"+3.", "+3.", ""},    {"1e3 Hz", "1e3", "Hz"},
      {"1e Hz", "1", "e Hz"},   {"On", "", "On"},      {".", "", "."},
      {"5.5.5", "5.5", ".5"},   {"", "", ""},          {"2E-2ms", "2E-2", "ms"},
  };
  for (const auto& c : cases) {
    SplitText s = Split(c.text);
    EXPECT_EQ(s.number, c.number) << c.text;
    EXPECT_EQ(s.unit, c.unit) << c.text;
  }
}

TEST(ValueText, ShownAddsTheUnitOnce) {
  auto hz = linear("Frequency", 0, 1000, "Hz");
  Common plain{};
  EXPECT_EQ(Shown(plain, *hz, 0.5), "500.00 Hz");
  // This formatter already writes the unit and pads it with blanks, so the result must be trimmed
  // and must not gain a second "Hz".
  hz->formatFunc = [](double v) { return " " + std::to_string(static_cast<int>(v)) + " Hz "; };
  EXPECT_EQ(Shown(plain, *hz, 0.5), "500 Hz");
  Common hooked;
  hooked.Format = [](double v) { return v > 0.5 ? "loud" : "soft"; };
  EXPECT_EQ(Shown(hooked, *hz, 0.75), "loud");
  EXPECT_EQ(Editable(plain, *hz, 0.25), "250");
  // The hook receives the normalized 0.25; the plain 250 would give "loud". "soft" has no leading
  // number, so the whole text is offered for editing.
  EXPECT_EQ(Editable(hooked, *hz, 0.25), "soft");
}

TEST(ValueText, ParseReadsUnitsPrefixesAndCommas) {
  auto hz = linear("Frequency", 0, 20000, "Hz");
  auto ms = linear("Time", 0, 1000, "ms");
  auto db = linear("Gain", -24, 24, "dB");
  auto steps = linear("Stages", 1, 5, "", 4);
  auto choice = make(param::Builder::Choice(1, "Hard Clip", {{0, "Off", {}}, {1, "On", {}}}));
  // A parameter that reads a sign of its own after the number ("4x").
  auto times = linear("Factor", 1, 16, "", 15);
  // The size check leaves a lone "x" in place, so ParseNumber refuses it instead of being handed
  // an empty text.
  times->parseFunc = [](std::string_view t) -> Result<double> {
    if (t.size() > 1 && t.back() == 'x') t.remove_suffix(1);
    return param::ParseNumber(t);
  };
  // Finite entries beyond the range are clamped, as 5000 becomes 1000, but "1e999" overflows to
  // infinity and is refused rather than clamped to 24.
  struct Case {
    const char* name;
    const param::Parameter* p;
    const char* text;
    double plain;  // NaN: parsing fails
  } cases[] = {
      {"k prefix", hz.get(), "2k", 2000},
      {"k with the unit", hz.get(), "2 kHz", 2000},
      {"case is ignored", hz.get(), "2KHZ", 2000},
      {"the unit", hz.get(), "440 Hz", 440},
      {"seconds into ms", ms.get(), "0.5 s", 500},
      {"seconds only for ms", hz.get(), "0.5 s", NAN},
      {"decimal comma", ms.get(), "12,5", 12.5},
      {"negative with unit", db.get(), "-6 dB", -6},
      {"exponent", db.get(), "1e1", 10},
      {"foreign unit", db.get(), "6 Hz", NAN},
      {"not a number", ms.get(), "fast", NAN},
      {"infinite", db.get(), "1e999", NAN},
      {"nan is a number, not a name", db.get(), "nan", NAN},
      {"empty", ms.get(), "   ", NAN},
      {"choice by name", choice.get(), " On ", 1},
      {"choice by number", choice.get(), "0", 0},
      {"stepped snaps", steps.get(), "3.4", 3},
      {"clamped to the range", ms.get(), "5000", 1000},
      {"a sign the parameter reads", times.get(), " 4x ", 4},
      {"the parameter's reading snaps", times.get(), "4.4x", 4},
      {"a sign the parameter does not read", times.get(), "4y", NAN},
      {"the sign alone", times.get(), "x", NAN},
      {"only where the box knows no unit", ms.get(), "4x", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is normalized, so it is denormalized below before it is compared with the plain
    // value, with a tolerance for the rounding of that round trip.
    auto got = ParseEntry(Common{}, *c.p, c.p->StepCount, c.text, 0.5);
    if (std::isnan(c.plain)) {
      EXPECT_FALSE(got.has_value()) << (got ? *got : 0);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_NEAR(c.p->Denormalize(*got), c.plain, 1e-9);
    }
  }
}

TEST(ValueText, ParseHookGivesAPlainValue) {
  auto ms = linear("Time", 0, 1000, "ms");
  Common hooked;
  hooked.Parse = [](std::string_view t) -> std::pair<double, bool> {
    if (t == "half") return {500, true};
    // An infinite value is refused even though the hook reports success.
    if (t == "inf") return {INFINITY, true};
    return {0, false};
  };
  EXPECT_EQ(ParseEntry(hooked, *ms, 0, "half", 0), 0.5);
  EXPECT_EQ(ParseEntry(hooked, *ms, 0, "inf", 0), std::nullopt);
  EXPECT_EQ(ParseEntry(hooked, *ms, 0, "250", 0), std::nullopt);  // the hook decides alone
}

TEST(ValueText, TheShownUnitIsAccepted) {
  auto mix = linear("Mix", 0, 1, "");
  Common percent;
  // The last argument of ParseEntry, 0.5, is formatted here as "50 %"; that text is where the
  // accepted unit comes from, as the parameter has none.
  percent.Format = [](double v) { return std::to_string(static_cast<int>(v * 100)) + " %"; };
  // The control shows "50 %": typing a number with that unit is read as is.
  EXPECT_EQ(ParseEntry(percent, *mix, 0, "0.25 %", 0.5), 0.25);
  EXPECT_EQ(ParseEntry(percent, *mix, 0, "0.25 dB", 0.5), std::nullopt);
}

TEST(ValueText, SnapRoundsHalvesAwayFromZero) {
  // 0.125 · 4 is exactly 0.5 and rounds up to step 1, where rounding to even would give 0; 0.124 ·
  // 4 = 0.496 falls to 0.
  EXPECT_EQ(Snap(0.125, 4), 0.25);
  EXPECT_EQ(Snap(0.124, 4), 0);
  // Zero steps means no rounding, yet the value is still clamped to 0..1.
  EXPECT_EQ(Snap(-3, 0), 0);
  EXPECT_EQ(Snap(7, 2), 1);
  EXPECT_EQ(Snap(0.3, 0), 0.3);
}

}  // namespace
}  // namespace kestrel::panelkit
