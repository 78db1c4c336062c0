// The parameter table as the one declaration of a parameter: the program rows
// made from it are the factory programs, the registry made from it with no
// processor is the processor's, and a row that is not wired everywhere is
// refused with its fault named.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "crestline/parameter_registry.h"
#include "crestline/processor.h"
#include "crestline/tables.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline {
namespace {

// The programs' values are declared per row; read per program they are the
// factory program table.
TEST(CrestlineTable, TheRowsMakeTheFactoryProgramTable) {
  struct Row {
    std::string_view name;
    std::array<double, 9> values;  // In dB, F1, O1, TB1 %, F2, O2, TB2 %, Out dB, Hard
  };
  const Row want[] = {
      {"Default", {-0.1, 4, 6, 99.5, 1, 0, 99.8, 0, 0}},
      {"Bypass", {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0}},
      {"Light", {0, 2, 4, 99.5, 1, 0, 99.5, 0, 0}},
      {"Normal", {0, 4, 8, 99.5, 1, 0, 99.5, 0, 0}},
      {"More", {0, 8, 16, 99.5, 1, 0, 99.5, 0, 0}},
      {"Even More", {0, 8, 16, 99.5, 8, 16, 99.8, 0, 0}},
      {"True Bypass", {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0}},
      {"Clip Art!", {6, 8, 16, 99.9, 1, 0, 99.7, 0, 0}},
      {"Rippler", {6, 8, 0, 99.9, 8, 16, 99.7, -2, 0}},
  };
  ASSERT_EQ(programs.size(), std::size(want));
  for (size_t p = 0; p < programs.size(); ++p) {
    EXPECT_EQ(programs[p].name, want[p].name);
    for (size_t c = 0; c < want[p].values.size(); ++c) {
      EXPECT_EQ(programs[p].values[c], want[p].values[c])
          << want[p].name << ", " << controls[c].name;
    }
  }
  for (const ParameterRow& row : controls) EXPECT_EQ(row.defaultPlain(), row.programs[0]);
}

// What a user interface in another process builds: the same parameters, texts
// and quantised plain values as the processor's, with nothing else made.
TEST(CrestlineTable, TheRegistryWithoutAProcessorIsTheProcessorsOwn) {
  const auto registry = NewParameterRegistry();
  auto proc = newProcessor(false);
  const param::Registry& own = *proc->GetParameters();
  ASSERT_EQ(registry->Count(), kParameterCount);
  ASSERT_EQ(own.Count(), kParameterCount);
  const double probes[] = {0, 0.03125, 0.25, 0.5, 0.7, 1};
  for (int32_t i = 0; i < kParameterCount; ++i) {
    const param::Parameter& a = *registry->GetByIndex(i);
    const param::Parameter& b = *own.GetByIndex(i);
    SCOPED_TRACE(a.Name);
    EXPECT_EQ(a.ID, controls[static_cast<size_t>(i)].id);
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.ShortName, b.ShortName);
    EXPECT_EQ(a.Unit, b.Unit);
    EXPECT_EQ(a.Min, b.Min);
    EXPECT_EQ(a.Max, b.Max);
    EXPECT_EQ(a.StepCount, b.StepCount);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.DefaultValue, b.DefaultValue);
    EXPECT_EQ(a.GetNormalized(), a.DefaultValue);
    for (double v : probes) {
      EXPECT_EQ(a.Denormalize(v), b.Denormalize(v)) << v;
      // A stepped parameter's plain value is the step the engine runs.
      const ParameterRow& row = controls[static_cast<size_t>(i)];
      if (row.steps > 0) {
        EXPECT_EQ(a.Denormalize(v), Quantize(row, v)) << v;
      }
      EXPECT_EQ(a.FormatValue(v), b.FormatValue(v)) << v;
      const auto parsed = a.ParseValue(b.FormatValue(v));
      ASSERT_TRUE(parsed.ok()) << b.FormatValue(v);
      EXPECT_EQ(parsed.value, b.ParseValue(b.FormatValue(v)).value);
    }
  }
  EXPECT_EQ(registry->Get(kProgramParameterID), nullptr) << "the component adds Program";
}

// Each case breaks one thing of a copy of a good row; TableFault (which a
// static_assert holds the clipper's table to) names it.
TEST(CrestlineTable, ARowNotWiredEverywhereIsRefusedByName) {
  static constexpr std::array<std::string_view, 2> kTwo = {"Soft", "Hard"};
  struct Case {
    const char* fault;
    void (*spoil)(ParameterRow& row);
  } cases[] = {
      {"a row does not reach the engine's settings", [](ParameterRow& r) { r.apply = nullptr; }},
      {"an id is the \"Program\" parameter's", [](ParameterRow& r) { r.id = kProgramParameterID; }},
      {"an id does not fit the display word's four bits", [](ParameterRow& r) { r.id = 16; }},
      {"two rows have one id", [](ParameterRow& r) { r.id = kInputGain; }},
      {"two rows have one symbol", [](ParameterRow& r) { r.symbol = "output_gain"; }},
      {"a symbol is not a lowercase C identifier", [](ParameterRow& r) { r.symbol = "drive-2"; }},
      {"a symbol does not start with a lowercase letter", [](ParameterRow& r) { r.symbol = "2x"; }},
      {"a title is empty", [](ParameterRow& r) { r.name = ""; }},
      {"a range is empty", [](ParameterRow& r) { r.max = r.min; }},
      {"a continuous parameter has steps", [](ParameterRow& r) { r.steps = 4; }},
      {"a stepped parameter does not move in steps of 1",
       [](ParameterRow& r) { r.kind = ParameterKind::Stepped; }},
      {"a list does not name one option per step (or another kind names options)",
       [](ParameterRow& r) {
         r.kind = ParameterKind::List;
         r.min = 0;
         r.max = 2;
         r.steps = 2;
         r.programs = {};
         r.options = kTwo;
       }},
      {"a program value is out of range", [](ParameterRow& r) { r.programs[8] = 7; }},
      {"a switch is not shown as the panel's switch",
       [](ParameterRow& r) { r.panel.control = PanelControl::Switch; }},
      {"a knob has no radius", [](ParameterRow& r) { r.panel.r = 0; }},
      {"a control has no label", [](ParameterRow& r) { r.panel.label = ""; }},
  };
  std::array<ParameterRow, kParameterCount + 1> table{};
  for (size_t i = 0; i < controls.size(); ++i) table[i] = controls[i];
  // A good row: a continuous knob after the clipper's own rows.
  ParameterRow good = controls[kOutputGain];
  good.id = 10;
  good.symbol = "output_trim";
  good.name = "Output Trim";
  table.back() = good;
  EXPECT_EQ(TableFault(controls), nullptr);
  EXPECT_EQ(TableFault(table), nullptr);
  for (const Case& c : cases) {
    table.back() = good;
    c.spoil(table.back());
    const char* fault = TableFault(table);
    EXPECT_STREQ(fault, c.fault);
  }
  // A stepped row whose program value falls between two steps.
  table.back() = controls[kStage1Order];
  table.back().id = 10;
  table.back().symbol = "stage3_order";
  table.back().programs[2] = 4.5;
  EXPECT_STREQ(TableFault(table), "a program value falls between steps");
}

// A List row gets the framework's list parameter: its options' texts, and
// their index as the alias the host's text field accepts.
TEST(CrestlineTable, AListRowBecomesAListParameter) {
  static constexpr std::array<std::string_view, 3> kShapes = {"Hard", "Soft", "Cubic"};
  ParameterRow row = controls[kHardClip];
  row.id = 10;
  row.symbol = "clip_shape";
  row.name = "Clip Shape";
  row.kind = ParameterKind::List;
  row.max = 2;
  row.steps = 2;
  row.programs = {1, 0, 0, 0, 0, 0, 0, 0, 2};
  row.panel = {};
  row.options = kShapes;
  const auto p = NewParameter(row);
  EXPECT_EQ(p->Flags, param::kCanAutomate | param::kIsList);
  EXPECT_EQ(p->StepCount, 2);
  EXPECT_EQ(p->FormatValue(p->DefaultValue), "Soft");
  EXPECT_EQ(p->FormatValue(1), "Cubic");
  const auto byName = p->ParseValue("cubic");
  const auto byIndex = p->ParseValue("0");
  ASSERT_TRUE(byName.ok() && byIndex.ok());
  EXPECT_EQ(byName.value, 1);
  EXPECT_EQ(byIndex.value, 0);
}

}  // namespace
}  // namespace kestrel::crestline
