// The clipper built with one more row in its parameter table and nothing
// else (extra_row.h), driven as a host drives it: the row's parameter, its
// texts, its values in the factory programs, the state and the program bank,
// its effect on the audio and its knob in the editor all follow from the row.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "open_editor.h"
#include "testhost.h"
#include "xhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
namespace x11 = kestrel::testhost::x11;

constexpr uint32_t kInputGain = 0;
constexpr uint32_t kProgram = 9;  // the framework's "Program", after the clipper's own rows
constexpr uint32_t kTrim = 10;    // the added row
constexpr double kRippler = 8 / 8.0;
constexpr double kEvenMore = 5 / 8.0;

const testhost::Module& module() {
  static const testhost::Module* loaded = new testhost::Module(EXTRA_ROW_MODULE_PATH);
  return *loaded;
}

std::string ascii(const char16_t* s) {
  std::string out;
  for (; *s != 0; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

class ExtraRow : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { ASSERT_TRUE(module().ok()) << module().error(); }
};

INSTANTIATE_TEST_SUITE_P(Classes, ExtraRow, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Current" : "Legacy"; });

TEST_P(ExtraRow, TheRowIsAHostParameterBeforeProgram) {
  testhost::Instance inst(module(), GetParam());
  ASSERT_TRUE(inst.ok());
  IEditController* ec = inst.controller();
  ASSERT_EQ(inst.e().getParameterCount(ec), 11);
  ParameterInfo trim{}, program{};
  ASSERT_EQ(inst.e().getParameterInfo(ec, 9, &trim), kResultOk);
  ASSERT_EQ(inst.e().getParameterInfo(ec, 10, &program), kResultOk);
  EXPECT_EQ(trim.id, kTrim);
  EXPECT_EQ(ascii(trim.title), "Input Trim");
  EXPECT_EQ(ascii(trim.units), "dB");
  EXPECT_EQ(trim.stepCount, 0);
  EXPECT_EQ(trim.defaultNormalizedValue, 0.5);
  EXPECT_EQ(trim.flags, kCanAutomate);
  EXPECT_EQ(program.id, kProgram);
  EXPECT_EQ(ascii(program.title), "Program");
  EXPECT_NE(program.flags & kIsProgramChange, 0);

  char16_t text[128] = {};
  ASSERT_EQ(inst.e().getParamStringByValue(ec, kTrim, 0.75, text), kResultOk);
  EXPECT_EQ(ascii(text), "3.00");
  char16_t typed[] = u"-3";
  double v = -1;
  ASSERT_EQ(inst.e().getParamValueByString(ec, kTrim, typed, &v), kResultOk);
  EXPECT_EQ(v, 0.25);
}

// The row's program values are applied with the program, the bank keeps
// its edits per program, and the state carries both to a new instance.
TEST_P(ExtraRow, ProgramsBankAndStateCarryTheRow) {
  testhost::Instance inst(module(), GetParam());
  ASSERT_TRUE(inst.ok());
  IEditController* ec = inst.controller();
  auto set = [&](uint32_t id, double v) { return inst.e().setParamNormalized(ec, id, v); };
  auto get = [&](uint32_t id) { return inst.e().getParamNormalized(ec, id); };
  ASSERT_EQ(set(kProgram, kRippler), kResultOk);
  EXPECT_EQ(get(kTrim), 0.75) << "Rippler's trim is 3 dB";
  ASSERT_EQ(set(kTrim, 0.25), kResultOk);
  ASSERT_EQ(set(kProgram, 0), kResultOk);
  EXPECT_EQ(get(kTrim), 0.5) << "Default's trim is 0 dB";
  ASSERT_EQ(set(kProgram, kRippler), kResultOk);
  EXPECT_EQ(get(kTrim), 0.25) << "the bank kept the edit made in Rippler";

  testhost::HostStream saved;
  ASSERT_EQ(inst.c().getState(inst.component(), saved.stream()), kResultOk);
  testhost::Instance other(module(), GetParam());
  testhost::HostStream component(saved.data), controller(saved.data);
  ASSERT_EQ(other.c().setState(other.component(), component.stream()), kResultOk);
  ASSERT_EQ(other.e().setComponentState(other.controller(), controller.stream()), kResultOk);
  EXPECT_EQ(other.e().getParamNormalized(other.controller(), kTrim), 0.25);
  ASSERT_EQ(other.e().setParamNormalized(other.controller(), kProgram, 0), kResultOk);
  ASSERT_EQ(other.e().setParamNormalized(other.controller(), kProgram, kRippler), kResultOk);
  EXPECT_EQ(other.e().getParamNormalized(other.controller(), kTrim), 0.25)
      << "the loaded bank holds the edit";
}

// The trim reaches the engine through its row: +3 dB of trim sounds exactly
// as +3 dB of input gain, and unlike none.
TEST_P(ExtraRow, TheEngineHearsTheRow) {
  auto render = [&](double gain, double trim) {
    testhost::Instance inst(module(), GetParam());
    EXPECT_EQ(inst.e().setParamNormalized(inst.controller(), kProgram, kEvenMore), kResultOk);
    EXPECT_EQ(inst.e().setParamNormalized(inst.controller(), kInputGain, gain), kResultOk);
    EXPECT_EQ(inst.e().setParamNormalized(inst.controller(), kTrim, trim), kResultOk);
    EXPECT_TRUE(inst.Start());
    testhost::ProcessBuffers buf(2, 2, 128);
    for (int i = 0; i < 128; i++) {
      buf.in[0][i] = 0.9f * std::sin(0.2f * static_cast<float>(i));
      buf.in[1][i] = 0.7f * std::cos(0.13f * static_cast<float>(i));
    }
    EXPECT_EQ(inst.a().process(inst.audio(), buf.data()), kResultOk);
    inst.Stop();
    return buf.out;
  };
  const auto byGain = render(0.75, 0.5);
  const auto byTrim = render(0.5, 0.75);
  const auto neither = render(0.5, 0.5);
  EXPECT_EQ(byTrim, byGain);
  EXPECT_NE(byTrim, neither);
}

// The row's knob stands where the row puts it: a drag there edits the trim
// through the host's handler.
TEST(ExtraRowEditor, TheRowsKnobEditsIt) {
  if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(module().ok()) << module().error();
  std::unique_ptr<x11::XConnection> x;
  x11::WaitUntil([&] { return (x = x11::XConnection::Connect()) != nullptr; });
  ASSERT_TRUE(x) << "no X connection";
  testhost::Instance inst(module(), 0);
  ASSERT_TRUE(inst.Start(48000, 256));
  testhost::RecordingHandler handler;
  testhost::PlugFrame frame;
  ASSERT_EQ(inst.e().setComponentHandler(inst.controller(), handler.handler()), kResultOk);
  const xcb_window_t parent = x->CreateHostWindow(900, 600);
  const x11::OpenedEditor opened = x11::OpenEditor(inst, frame, *x, parent);
  IPlugView* view = opened.view;
  const xcb_window_t child = opened.child;
  ASSERT_EQ(opened.error, "");
  handler.clear();

  x->MovePointer(child, 402, 300);
  x->Button(1, true);
  x->MovePointer(child, 402, 290);
  x->MovePointer(child, 402, 280);
  x->Button(1, false);
  const bool ended = x11::WaitUntil([&] {
    frame.Tick();
    for (const auto& c : handler.notifications()) {
      if (c.method == "endEdit") return true;
    }
    return false;
  });
  EXPECT_TRUE(ended) << "no gesture";
  const auto calls = handler.notifications();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().method, "beginEdit");
  for (const auto& c : calls) EXPECT_EQ(c.id, kTrim) << c.method;
  EXPECT_GT(inst.e().getParamNormalized(inst.controller(), kTrim), 0.5);

  EXPECT_EQ(view->lpVtbl->removed(view), kResultOk);
  view->lpVtbl->release(view);
  x->Destroy(parent);
  inst.Stop();
  inst.c().terminate(inst.component());
}

}  // namespace
