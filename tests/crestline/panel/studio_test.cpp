// The clipper panel's own logic: what each knob shows, where its pointer
// stands, what the readout names and which presses clear a lamp.
#include "crestline/panel/studio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "crestline/panel/dot_matrix.h"
#include "crestline/panel/editor.h"
#include "crestline/panel/knobs.h"
#include "crestline/panel/processor_editor.h"
#include "crestline/parameter_registry.h"
#include "crestline/processor.h"
#include "framework/param/parameter.h"
#include "panel_states.h"

namespace kestrel::crestline::panel {
namespace {

const Knob& knobOf(uint32_t id) {
  for (const Knob& k : knobs) {
    if (k.id == id) return k;
  }
  throw std::logic_error("no knob");
}

TEST(CrestlinePanelKnobs, TextAndPointerNameTheStepTheEngineRuns) {
  struct Case {
    uint32_t id;
    double v;
    const char* text;
    double travel;
  } cases[] = {
      {kInputGain, (6 - 0.04) / 12, "0.0 dB", (6 - 0.04) / 12},  // never "-0.0"
      {kInputGain, 0, "-6.0 dB", 0},
      {kOutputGain, 1, "6.0 dB", 1},
      {kStage1Factor, 3.0 / 15, "4\u00D7", 3.0 / 15},
      {kStage2Factor, 0.5, "8\u00D7", 7.0 / 15},  // 8.5 is a half: to the even step
      {kStage1Order, 8.0 / 64, "8", std::sqrt(8.0 / 64)},
      {kStage2Order, 16.0 / 64, "16", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Knob& k = knobOf(c.id);
    EXPECT_EQ(k.format(c.v), c.text);
    EXPECT_DOUBLE_EQ(k.travel(c.v), c.travel);
  }
}

TEST(CrestlinePanelKnobs, AnOversamplingPointerStandsAtOneOfSixteenPlaces) {
  std::set<double> places;
  for (int i = 0; i <= 1000; ++i) places.insert(knobOf(kStage1Factor).travel(i / 1000.0));
  EXPECT_EQ(places.size(), 16u);
  EXPECT_EQ(*places.begin(), 0);
  EXPECT_EQ(*places.rbegin(), 1);
}

TEST(CrestlinePanelDotMatrix, CharactersOutsideTheSetAreBlank) {
  EXPECT_EQ(dotColumns(U'8'), (std::array<uint8_t, 5>{0x36, 0x49, 0x49, 0x49, 0x36}));
  EXPECT_EQ(dotColumns(U'\u00D7'), (std::array<uint8_t, 5>{0x44, 0x28, 0x10, 0x28, 0x44}));
  EXPECT_EQ(dotColumns(U'Z'), (std::array<uint8_t, 5>{}));
}

TEST(CrestlinePanelStudio, TheReadoutNamesTheControlLastMovedOrOutputGainAfterAProgram) {
  auto p = newProcessor(false);
  Studio studio(FeedOf(*p), panelkit::RegistrySource(*p->GetParameters()));
  EXPECT_EQ(studio.readout(),
            "Input Gain: " + knobs[0].format(p->Controls()[kInputGain]->GetNormalized()));

  painter::ImageBuffer frame(kPanelWidth, kPanelHeight);
  std::vector<panelkit::State> states = statesOf(*p);
  studio.Paint(frame.view(), 1, states);
  EXPECT_EQ(studio.readout().substr(0, 11), "Input Gain:");

  // Two knobs moved before one paint: the later row wins.
  states[1].Value = 3.0 / 15;
  states[1].Text = knobs[1].format(states[1].Value);
  states[2].Value = 8.0 / 64;
  states[2].Text = "8";
  studio.Paint(frame.view(), 1, states);
  EXPECT_EQ(studio.readout(), "Filter Order: 8");

  // A host-side change points the display word at its control.
  p->ControllerParameterChanged(kStage1Factor, 3.0 / 15);
  studio.Paint(frame.view(), 1, states);
  EXPECT_EQ(studio.readout(), "Oversampling: 4\u00D7");

  // A factory program shows Output Gain, even when it did not change it.
  EXPECT_FALSE(studio.Tick());
  p->ApplyFactoryProgram(0);
  EXPECT_TRUE(studio.Tick());
  studio.Paint(frame.view(), 1, states);
  EXPECT_EQ(studio.readout(), "Output Gain: " + states[5].Text);
  EXPECT_FALSE(studio.Tick());
}

TEST(CrestlinePanelStudio, APressWithinALampClearsItOnlyInTheCurrentClass) {
  auto current = newProcessor(false);
  Studio studio(FeedOf(*current), panelkit::RegistrySource(*current->GetParameters()));
  EXPECT_TRUE(studio.clearLamp(125, 409));
  EXPECT_TRUE(studio.clearLamp(410 + 21, 409));  // the edge belongs to the lamp
  EXPECT_FALSE(studio.clearLamp(410 + 15, 409 + 15));
  EXPECT_FALSE(studio.clearLamp(600, 200));
  EXPECT_EQ(studio.switchX(), 698);

  auto legacy = newProcessor(true);
  Studio old(FeedOf(*legacy), panelkit::RegistrySource(*legacy->GetParameters()));
  EXPECT_FALSE(old.clearLamp(125, 409));
  EXPECT_EQ(old.switchX(), 476);
}

TEST(CrestlinePanelLayout, SixDialsThenTheHardClipSwitchWithItsCaptionInTheHitArea) {
  for (const bool legacy : {false, true}) {
    auto p = newProcessor(legacy);
    panelkit::Layout l = layout(*p);
    EXPECT_EQ(l.Title, legacy ? "Crestline (2008)" : "Crestline");
    EXPECT_EQ(l.Width, 804);
    EXPECT_EQ(l.Height, 488);
    ASSERT_EQ(l.Controls.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
      const auto& d = std::get<panelkit::Dial>(l.Controls[i]);
      EXPECT_EQ(d.common.ID, knobs[i].id);
      EXPECT_EQ(static_cast<bool>(d.Place), knobs[i].order());
    }
    const auto& sw = std::get<panelkit::Switch>(l.Controls[6]);
    const double x = legacy ? 476 : 698;
    EXPECT_EQ(sw.common.ID, kHardClip);
    EXPECT_TRUE(sw.Hit(x - 170, 418 - 39));
    EXPECT_TRUE(sw.Hit(x + 39, 418 + 39));
    EXPECT_FALSE(sw.Hit(x + 39.5, 418));
    EXPECT_FALSE(sw.Hit(x, 418 + 40));
  }
}

// The press hook keeps the skin it calls alive, so a copy of it works after
// the layout that made it is gone.
TEST(CrestlinePanelLayout, TheBackgroundPressHookOutlivesItsLayout) {
  auto p = newProcessor(false);
  std::function<bool(double, double)> press;
  {
    panelkit::Layout l = layout(*p);
    press = l.BackgroundPress;
  }
  EXPECT_TRUE(press(125, 409));
  EXPECT_FALSE(press(600, 200));
}

// A Feed as a user interface in another process serves it: values set by
// hand, no processor or engine anywhere.
struct handFeed final : Feed {
  bool legacy = false;
  uint64_t display = 0;
  std::optional<std::array<float, 3>> meters;
  bool Legacy() const override { return legacy; }
  uint64_t Display() const override { return display; }
  std::optional<std::array<float, 3>> Meters() const override { return meters; }
};

// The lamps follow the feed's meters, the readout its display word; the
// parameters come from a registry made from the table alone.
TEST(CrestlinePanelFeed, TheStudioShowsWhatItsFeedReports) {
  auto feed = std::make_shared<handFeed>();
  const auto registry = NewParameterRegistry();
  registry->Get(kOutputGain)->SetPlain(-2);
  const panelkit::RegistrySource source(*registry);
  Studio studio(feed, source);
  EXPECT_EQ(studio.readout(), "Input Gain: -0.1 dB");

  EXPECT_FALSE(studio.Tick()) << "no meters: dark";
  feed->meters = std::array<float, 3>{1.0001f, 1.0f, 2.0f};
  EXPECT_TRUE(studio.Tick());
  EXPECT_EQ(studio.lamp(0), 91);
  EXPECT_EQ(studio.lamp(1), 0) << "a peak of exactly 1 is no clip";
  EXPECT_EQ(studio.lamp(2), 100);
  EXPECT_TRUE(studio.clearLamp(lampX[2], 409));
  EXPECT_EQ(studio.lamp(2), 0);
  EXPECT_FALSE(studio.Tick()) << "the held peak does not light a cleared lamp again";
  feed->meters.reset();
  EXPECT_TRUE(studio.Tick());
  EXPECT_EQ(studio.lamp(0), 0);

  // The display word names Output Gain: the readout shows its line.
  std::vector<panelkit::State> states;
  for (const Knob& k : knobs) {
    const double v = registry->Get(k.id)->GetNormalized();
    states.push_back({k.id, v, k.format(v)});
  }
  states.push_back({kHardClip, 0, "Off"});
  feed->display = 0x10 | kOutputGain;
  EXPECT_TRUE(studio.Tick());
  painter::ImageBuffer frame(kPanelWidth, kPanelHeight);
  studio.Paint(frame.view(), 1, states);
  EXPECT_EQ(studio.readout(), "Output Gain: -2.0 dB");
  EXPECT_FALSE(studio.Tick());

  // The legacy class's feed: no lamps whatever the meters say.
  auto old = std::make_shared<handFeed>();
  old->legacy = true;
  old->meters = std::array<float, 3>{2.0f, 2.0f, 2.0f};
  Studio legacy(old, source);
  EXPECT_FALSE(legacy.Tick());
  EXPECT_EQ(legacy.lamp(0), 0);
  EXPECT_EQ(legacy.switchX(), 476);
}

// The editor from a feed and a registry, with no processor: the layout the
// VST3 path makes, and a view the host can open.
TEST(CrestlinePanelFeed, AnEditorNeedsOnlyAFeedAndTheParameters) {
  const auto registry = NewParameterRegistry();
  const panelkit::RegistrySource source(*registry);
  for (const bool legacy : {false, true}) {
    auto feed = std::make_shared<handFeed>();
    feed->legacy = legacy;
    auto p = newProcessor(legacy);
    const panelkit::Layout fromFeed = layout(feed, source);
    const panelkit::Layout fromProcessor = layout(*p);
    EXPECT_EQ(fromFeed.Title, fromProcessor.Title);
    ASSERT_EQ(fromFeed.Controls.size(), fromProcessor.Controls.size());
    for (size_t i = 0; i < fromFeed.Controls.size(); ++i) {
      EXPECT_EQ(panelkit::CommonOf(fromFeed.Controls[i]).ID,
                panelkit::CommonOf(fromProcessor.Controls[i]).ID);
      EXPECT_EQ(fromFeed.Controls[i].index(), fromProcessor.Controls[i].index());
    }
    framework::EditorContext context;
    EXPECT_NE(newEditor(feed, source, context), nullptr);
  }
}

}  // namespace
}  // namespace kestrel::crestline::panel
