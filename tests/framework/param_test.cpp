/*
 * Checks how parameters convert between normalized values in 0..1 and plain values in Min..Max,
 * how they format and parse text, and how builders and the registry report errors. Many tests get
 * a parameter from a small helper, then set its public fields (mapping, format or parse functions,
 * logarithmic factor, smoother) and expect the next call to use them. Numeric results are mostly
 * compared exactly, and several error messages are compared word for word, so a change in rounding
 * or wording shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "framework/param/parameter.h"

namespace kestrel::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// def is a plain value, not a normalized one: 0 in -6..6 gives a default of 0.5. A build error is
// reported without stopping the test, and the parameter is still returned.
std::shared_ptr<Parameter> build(uint32_t id, double min, double max, int32_t steps, double def) {
  Builder b(id, "P");
  b.param().Min = min;
  b.param().Max = max;
  b.Steps(steps).Default(def);
  auto [p, err] = b.TryBuild();
  EXPECT_TRUE(err.ok()) << err.Message();
  return p;
}

std::shared_ptr<Parameter> onOff() {
  auto [p, err] = Builder::Choice(8, "Hard Clip", {{0, "Off", {"0"}}, {1, "On", {"1"}}}).TryBuild();
  EXPECT_TRUE(err.ok()) << err.Message();
  return p;
}

TEST(Parameter, SteppedConversionsRoundHalvesAwayFromZero) {
  auto p = build(1, 1, 16, 15, 1);
  EXPECT_EQ(p->Denormalize(0.5), 9);  // 7.5 rounds to 8
  // Index 8 of 15, from (9 - 1) / 15. A stepped value therefore need not return to its starting
  // point: 0.5 becomes 9, which normalizes to about 0.533.
  EXPECT_EQ(p->Normalize(9), 8.0 / 15.0);
  EXPECT_EQ(p->Denormalize(0), 1);
  EXPECT_EQ(p->Denormalize(1), 16);
  EXPECT_EQ(p->Denormalize(kNaN), 1);
  EXPECT_EQ(p->Normalize(40), 1);
  EXPECT_EQ(p->Normalize(-3), 0);

  // The step index rounds up from a half, then the offset applies: -5 + 3.
  auto q = build(2, -5, 0, 5, 0);
  // 0.5 * 5 is 2.5, which rounds to index 3. Rounding the plain value -2.5 away from zero would
  // give -3 instead.
  EXPECT_EQ(q->Denormalize(0.5), -2);
  EXPECT_EQ(q->GetNormalized(), 1);
}

TEST(Parameter, EffectMappingReplacesTheBuiltInDenormalize) {
  // An effect that rounds halves to even: the plain value and the text follow
  // it, with the input clamped and NaN made 0 first; Normalize is unchanged.
  auto p = build(1, 1, 16, 15, 1);
  std::vector<double> seen;
  p->denormalizeFunc = [&seen](double n) {
    seen.push_back(n);
    // 1 + 15 * 0.5 is 8.5, which goes to the even 8 in the default rounding mode, where the
    // built-in mapping gives 9.
    return std::nearbyint(1 + 15 * n);
  };
  EXPECT_EQ(p->Denormalize(0.5), 8);
  EXPECT_EQ(p->FormatValue(0.5), "8");
  EXPECT_EQ(p->Denormalize(kNaN), 1);
  EXPECT_EQ(p->Denormalize(1.5), 16);
  // One entry per call in order: Denormalize(0.5), FormatValue(0.5), NaN turned into 0, and 1.5
  // clamped to 1.
  EXPECT_EQ(seen, (std::vector<double>{0.5, 0.5, 0, 1}));
  EXPECT_EQ(p->Normalize(9), 8.0 / 15.0);
}

TEST(Parameter, ContinuousConversionsClampAndIgnoreNaN) {
  // Zero steps means continuous. The span is 12, so plain 3 normalizes to (3 + 6) / 12 = 0.75.
  auto p = build(0, -6, 6, 0, 0);
  EXPECT_EQ(p->DefaultValue, 0.5);
  EXPECT_EQ(p->GetNormalized(), 0.5);
  EXPECT_EQ(p->Normalize(20), 1);
  EXPECT_EQ(p->Normalize(-20), 0);
  EXPECT_EQ(p->Normalize(kNaN), 0);
  EXPECT_EQ(p->Normalize(3), 0.75);
  EXPECT_EQ(p->Denormalize(kNaN), -6);
  EXPECT_EQ(p->Denormalize(0.25), -3);
  EXPECT_EQ(p->Denormalize(7), 6);
}

TEST(Parameter, LogarithmicMappingRoundTripsAndHitsEnds) {
  auto p = build(3, 20, 20000, 0, 20);
  // The factor and its scale are set as a pair: the scale is log1p of the factor. Changing one
  // without the other breaks the match between the curve and its ends.
  p->logarithmicFactor = 1000;
  p->logarithmicScale = std::log1p(1000.0);
  EXPECT_EQ(p->Denormalize(0), 20);
  EXPECT_EQ(p->Denormalize(1), 20000);
  for (double plain : {25.0, 440.0, 1000.0, 19999.0}) {
    // The tolerance is relative, so 25 must return within 2.5e-8 and 19999 within about 2e-5.
    EXPECT_NEAR(p->Denormalize(p->Normalize(plain)), plain, 1e-9 * plain) << plain;
  }
  // u is the linear position in the range, about 0.021 for 440. The logarithmic curve lifts it to
  // about 0.45.
  double u = (440.0 - 20) / (20000 - 20);
  EXPECT_EQ(p->Normalize(440), std::log1p(u * 1000) / std::log1p(1000.0));
}

TEST(Parameter, SetNormalizedClampsAndIgnoresNonFinite) {
  auto p = build(0, -6, 6, 0, 0);
  p->SetNormalized(1.5);
  EXPECT_EQ(p->GetNormalized(), 1);
  // The value is 1 beforehand, so a NaN stored as 0 or a -Inf clamped to 0 would show. Setting
  // differs here from Denormalize, which maps NaN to the minimum.
  for (double bad : {kNaN, kInf, -kInf}) {
    p->SetNormalized(bad);
    EXPECT_EQ(p->GetNormalized(), 1);
    p->SetPlain(bad);
    EXPECT_EQ(p->GetNormalized(), 1);
  }
  p->SetNormalized(-0.25);
  EXPECT_EQ(p->GetNormalized(), 0);
  p->SetPlain(3);
  EXPECT_EQ(p->GetNormalized(), 0.75);
}

TEST(Parameter, SetNormalizedDrivesAttachedSmoother) {
  auto p = build(0, -6, 6, 0, 0);
  Smoother s;
  s.threshold = 0.5;
  p->smoother.store(&s);
  p->SetNormalized(0.5);  // plain 0: within the threshold of the stored 0
  EXPECT_FALSE(s.Smoothing());
  p->SetNormalized(1);
  EXPECT_TRUE(s.Smoothing());
  // The smoother receives the plain value, 6, not the normalized 1.
  EXPECT_EQ(s.Target(), 6);
  s.SetTarget(kNaN);
  EXPECT_EQ(s.Target(), 6);
  // The parameter holds only the address of s, and s is destroyed before p, so it is detached
  // first.
  p->smoother.store(nullptr);
}

// Continuous values print two decimals and stepped ones none: 0.123 * 12 - 6 is -4.524, shown as
// -4.52.
TEST(Parameter, FormatValue) {
  struct Case {
    double min, max;
    int32_t steps;
    double normalized;
    const char* want;
  } cases[] = {
      {-6, 6, 0, 0.5, "0.00"},
      {-6, 6, 0, 0.123, "-4.52"},
      {0, 64, 64, 1, "64"},
      {1, 16, 15, 0.5, "9"},
  };
  for (const auto& c : cases) {
    auto p = build(0, c.min, c.max, c.steps, c.min);
    EXPECT_EQ(p->FormatValue(c.normalized), c.want) << c.min << ".." << c.max;
  }
  auto p = build(0, -6, 6, 0, 0);
  // The function gets the plain value, so normalized 1 arrives as 6.
  p->formatFunc = [](double plain) { return std::to_string(static_cast<int>(plain)) + " dB"; };
  EXPECT_EQ(p->FormatValue(1), "6 dB");
}

TEST(Parameter, ParseValueTakesTheWholeTextAsANumber) {
  auto p = build(0, -6, 6, 0, 0);
  struct Good {
    const char* text;
    // The wanted values are normalized. 1e-400 underflows to plain 0 and is accepted, giving 0.5,
    // whereas the overflowing 1e400 further down is a range error.
    double want;
  } good[] = {{"6", 1}, {"-6", 0}, {"0", 0.5}, {"3e0", 0.75}, {"+3", 0.75}, {"1e-400", 0.5}};
  for (const auto& g : good) {
    auto r = p->ParseValue(g.text);
    ASSERT_TRUE(r.ok()) << g.text << ": " << r.err.Message();
    EXPECT_EQ(r.value, g.want) << g.text;
  }
  // Units, surrounding spaces, a decimal comma and an incomplete hex prefix all fail, since
  // nothing is trimmed or left over.
  for (const char* bad : {"6 dB", " 6", "6 ", "", "abc", "1,5", "0x", "--1"}) {
    auto r = p->ParseValue(bad);
    EXPECT_TRUE(r.err.Is(ErrSyntax)) << bad;
  }
  auto r = p->ParseValue("6 dB");
  EXPECT_EQ(r.err.Message(), "parsing \"6 dB\": invalid syntax");
  // The explicit length keeps the NUL in the text; reading it as a C string would see a valid 6.
  r = p->ParseValue(std::string_view("6\0", 2));
  EXPECT_TRUE(r.err.Is(ErrSyntax));
  r = p->ParseValue("1e400");
  EXPECT_TRUE(r.err.Is(ErrRange)) << r.err.Message();

  Error custom = Error::New("custom");
  // A custom parser replaces the built-in one and returns a plain value, so 6 becomes normalized
  // 1. Its error comes back unchanged, even for the text 6.
  p->parseFunc = [&](std::string_view t) -> Result<double> {
    if (t == "max") return 6.0;
    return custom;
  };
  EXPECT_EQ(p->ParseValue("max").value, 1);
  EXPECT_EQ(p->ParseValue("6").err, custom);
}

TEST(Choice, FormatsAndParsesNamesAndAliases) {
  auto p = onOff();
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 1);
  EXPECT_EQ(p->StepCount, 1);
  EXPECT_EQ(p->Flags, kCanAutomate | kIsList);
  EXPECT_EQ(p->DefaultValue, 0);

  struct Case {
    const char* text;
    // Names match in either case, and aliases also match with whitespace around them.
    double want;
  } good[] = {{"on", 1}, {"ON", 1}, {"On", 1}, {"off", 0}, {" 1 ", 1}, {"\t0\n", 0}};
  for (const auto& c : good) {
    auto r = p->parseFunc(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_EQ(r.value, c.want) << c.text;
  }
  // Whitespace is not trimmed for names, and the message repeats the text as given, hence its two
  // spaces after the colon.
  auto r = p->parseFunc(" On ");
  EXPECT_TRUE(r.err.Is(ErrUnknownOption));
  EXPECT_EQ(r.err.Message(), "unknown option:  On ");
  EXPECT_TRUE(p->ParseValue("maybe").err.Is(ErrUnknownOption));
  EXPECT_EQ(p->ParseValue("on").value, 1);

  // formatFunc takes plain values: 0.4 falls to option 0, while values off the list and NaN give
  // Unknown.
  EXPECT_EQ(p->formatFunc(0.4), "Off");
  EXPECT_EQ(p->formatFunc(1), "On");
  EXPECT_EQ(p->formatFunc(2), "Unknown");
  EXPECT_EQ(p->formatFunc(-1), "Unknown");
  EXPECT_EQ(p->formatFunc(kNaN), "Unknown");
  EXPECT_EQ(p->FormatValue(1), "On");
}

TEST(Choice, WithoutOptionsFailsAndFormatsEmpty) {
  auto [p, err] = Builder::Choice(4, "Mode", {}).TryBuild();
  // TryBuild hands back a parameter even when it fails, so callers must check the error, not the
  // pointer.
  ASSERT_TRUE(p);
  EXPECT_TRUE(err.Is(ErrNoOptions));
  EXPECT_EQ(err.Message(), "\"Mode\": choice parameter requires at least one option");
  EXPECT_EQ(p->FormatValue(0.5), "");
  EXPECT_FALSE(p->parseFunc);
}

TEST(Builder, CollectsEveryErrorInRuleOrder) {
  Builder b(7, "");
  // An empty range breaks two rules at once, the range order and the step span, and both are
  // reported. Is finds each error inside the joined one.
  b.param().Min = 0;
  b.param().Max = 0;
  b.Steps(3);
  auto [p, err] = b.TryBuild();
  ASSERT_TRUE(p);
  EXPECT_EQ(err.Message(),
            "parameter name must not be empty\n"
            "\"\": min 0, max 0: parameter max must be greater than min\n"
            "\"\": range 0..0 does not span 3 steps: invalid step count");
  EXPECT_TRUE(err.Is(ErrMissingName));
  EXPECT_TRUE(err.Is(ErrInvalidRange));
  EXPECT_TRUE(err.Is(ErrInvalidStepCount));

  // Recorded errors come first and keep the previous setting.
  Builder c(8, "Gain");
  c.param().Min = kNaN;
  // Each setter rejects its bad argument when called, so the step count stays 0 and the three
  // messages follow call order, ahead of the checks made by TryBuild.
  c.Steps(-2).Default(kInf).Default(0.25).Default(kNaN);
  auto [q, err2] = c.TryBuild();
  EXPECT_EQ(q->StepCount, 0);
  EXPECT_EQ(err2.Message(),
            "step count -2: invalid step count\n"
            "default value +Inf: invalid number\n"
            "default value NaN: invalid number\n"
            "\"Gain\": min NaN, max 1: parameter max must be greater than min");
  EXPECT_TRUE(err2.Is(ErrInvalidNumber));

  Builder d(9, "Freq");
  // +Inf is greater than 0, so the ordering rule passes; the infinite span is caught by the step
  // and logarithmic rules.
  d.param().Max = kInf;
  d.param().logarithmicFactor = 10;
  d.Steps(1);
  auto [r, err3] = d.TryBuild();
  EXPECT_EQ(err3.Message(),
            "\"Freq\": range 0..+Inf does not span 1 steps: invalid step count\n"
            "\"Freq\": logarithmic normalization requires a continuous parameter: invalid step "
            "count\n"
            "\"Freq\": logarithmic normalization requires a finite range span: parameter max "
            "must be greater than min");
}

TEST(Builder, StartsWithDefaultsAndCurrentValueAtDefault) {
  Builder b(5, "Output");
  b.param().Min = -24;
  b.param().Max = 24;
  b.param().Unit = "dB";
  b.Default(12);
  auto [p, err] = b.TryBuild();
  ASSERT_TRUE(err.ok());
  EXPECT_EQ(p->ID, 5u);
  EXPECT_EQ(p->ShortName, "Output");
  EXPECT_EQ(p->Flags, kCanAutomate);
  EXPECT_EQ(p->UnitID, 0);
  // (12 + 24) / 48 is 0.75, and the current value starts there too.
  EXPECT_EQ(p->DefaultValue, 0.75);
  EXPECT_EQ(p->GetNormalized(), 0.75);
}

TEST(Registry, KeepsOrderAndRejectsDuplicates) {
  Registry reg;
  // The IDs 10, 3, 7 are out of numeric order, so sorting by ID would be noticed.
  auto a = build(10, 0, 1, 0, 0);
  auto b = build(3, 0, 1, 0, 1);
  auto c = build(7, 0, 1, 0, 0);
  // Shares ID 3 with b but defaults to 0 instead of 1, so the value read later also tells which
  // one was kept.
  auto dup = build(3, 0, 1, 0, 0);
  auto after = build(99, 0, 1, 0, 0);
  ASSERT_TRUE(reg.Add({a, b}).ok());

  // Add is not all or nothing: it stops at the first duplicate and keeps what it added before.
  Error err = reg.Add({c, dup, after});
  EXPECT_TRUE(err.Is(ErrDuplicateID));
  EXPECT_EQ(err.Message(), "parameter ID already registered: 3");
  EXPECT_EQ(reg.Get(3), b.get());   // first registration stays
  EXPECT_EQ(reg.Get(7), c.get());   // added before the duplicate in the same call
  EXPECT_EQ(reg.Get(99), nullptr);  // never reached
  EXPECT_EQ(reg.Count(), 3);

  std::vector<Parameter*> want{a.get(), b.get(), c.get()};
  EXPECT_EQ(reg.All(), want);
  EXPECT_EQ(reg.GetByIndex(0), a.get());
  EXPECT_EQ(reg.GetByIndex(2), c.get());
  EXPECT_EQ(reg.GetByIndex(3), nullptr);
  EXPECT_EQ(reg.GetByIndex(-1), nullptr);

  EXPECT_EQ(reg.GetNormalized(3), std::make_pair(1.0, true));
  // The flag separates an unknown ID from a parameter whose value is 0.
  EXPECT_EQ(reg.GetNormalized(4), std::make_pair(0.0, false));
  EXPECT_EQ(reg.GetOK(4), std::make_pair(static_cast<Parameter*>(nullptr), false));
}

TEST(Parameter, ConcurrentWritersNeverTearTheValue) {
  auto p = build(0, 0, 1, 0, 0);
  const double a = 0.1, b = 0.9;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 200000; ++i) p->SetNormalized(i % 2 ? a : b);
    stop = true;
  });
  bool ok = true;
  while (!stop) {
    double v = p->GetNormalized();
    // Only the initial 0 and the two written values are legal. The result is gathered in ok
    // because leaving the test before the join would destroy a running thread and terminate the
    // program.
    ok = ok && (v == a || v == b || v == 0);
  }
  writer.join();
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace kestrel::param
