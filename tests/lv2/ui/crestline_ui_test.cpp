// The Crestline UIs as an LV2 host uses them: crestline_ui.so is loaded with
// dlopen, its descriptors found through lv2ui_descriptor, and each class's UI
// instantiated into a host window under a real X server. The UI is driven
// only by the host's calls (idle, port_event, cleanup) and real input
// (XTEST pointer and keys); what it shows is read back from the server, and
// every edit is checked where the host sees it: its write function, ui:touch
// and ui:resize.
#include <dirent.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crestline/tables.h"
#include "exports.h"
#include "panel_pictures.h"
#include "ui_host.h"
#include "xhost.h"

namespace {

using namespace kestrel;
using namespace std::chrono_literals;
namespace x11 = kestrel::testhost::x11;
using crestline::kHardClip;
using crestline::kInputGain;
using crestline::kStage1Factor;
using crestline::kStage2Factor;
using crestline::panel::differing;
using crestline::panel::readoutShows;
using lv2test::HostCall;
using lv2test::Offer;

constexpr int kWidth = crestline::panel::kPictureWidth;
constexpr int kHeight = crestline::panel::kPictureHeight;
constexpr uint32_t kXkReturn = 0xff0d;

const char* const kCurrentURI = "http://tessel-audio.org/plugins/crestline";
const char* const kLegacyURI = "http://tessel-audio.org/plugins/crestline-2008";

struct uiClass {
  const char* name;
  const char* pluginURI;
  const char* className;
  bool legacy;
};
const uiClass kClasses[] = {
    {"Current", kCurrentURI, "Crestline", false},
    {"Legacy", kLegacyURI, "Crestline (2008)", true},
};

std::string uiURI(const char* pluginURI) {
  return std::string(pluginURI) + "#ui";
}

// The threads of this process.
int threadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

TEST(CrestlineUIBinary, ExportsOnlyTheDescriptor) {
  EXPECT_EQ(testhost::ExportedNames(KESTREL_CRESTLINE_LV2_UI_PATH),
            (std::set<std::string>{"lv2ui_descriptor"}));
}

// One descriptor per class, the same one at every call; the extension data
// are the idle and options interfaces (an embedded X11 UI has no show
// interface, and a fixed size: no resize interface).
TEST(CrestlineUIBinary, DescriptorsOfBothUIs) {
  lv2test::UIBinary binary(KESTREL_CRESTLINE_LV2_UI_PATH);
  ASSERT_TRUE(binary.ok()) << binary.error();
  std::vector<std::string> uris;
  for (uint32_t i = 0; const LV2UI_Descriptor* d = binary.Descriptor(i); ++i) {
    ASSERT_NE(d->URI, nullptr);
    uris.push_back(d->URI);
    EXPECT_EQ(binary.Descriptor(i), d);
    ASSERT_NE(d->extension_data, nullptr);
    EXPECT_NE(d->extension_data(LV2_UI__idleInterface), nullptr);
    EXPECT_NE(d->extension_data(LV2_OPTIONS__interface), nullptr);
    for (const char* other :
         {LV2_UI__showInterface, LV2_UI__resize, "http://example.org/unknown"}) {
      EXPECT_EQ(d->extension_data(other), nullptr) << other;
    }
    ASSERT_LT(i, 8u);
  }
  EXPECT_EQ(uris, (std::vector<std::string>{uiURI(kCurrentURI), uiURI(kLegacyURI)}));
  EXPECT_EQ(binary.Descriptor(2), nullptr);
  EXPECT_EQ(binary.Descriptor(UINT32_MAX), nullptr);
}

// One class's UI instantiated into a host window.
class CrestlineUI : public ::testing::TestWithParam<uiClass> {
 protected:
  void SetUp() override {
    if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
    x11::WaitUntil([&] { return (x = x11::XConnection::Connect()) != nullptr; });
    ASSERT_TRUE(x) << "no X connection";
    binary = std::make_unique<lv2test::UIBinary>(KESTREL_CRESTLINE_LV2_UI_PATH);
    ASSERT_TRUE(binary->ok()) << binary->error();
    descriptor = binary->Find(uiURI(GetParam().pluginURI));
    ASSERT_NE(descriptor, nullptr);
    parent = x->CreateHostWindow(1700, 1000);
  }
  void TearDown() override {
    if (!x) return;
    host.Cleanup();
    if (parent != 0) {
      EXPECT_TRUE(x11::TreeBelow(parent).empty()) << "a window of ours is left";
      x->Destroy(parent);
    }
  }

  // Instantiates, checks that the widget is the one window it opened inside
  // the parent, and idles until the first picture is there.
  void open(const Offer& offer = {}) {
    ASSERT_TRUE(host.Instantiate(descriptor, GetParam().pluginURI, parent, offer));
    child = host.widget();
    ASSERT_EQ(x->Children(parent), std::vector<xcb_window_t>{child});
    idle(2);
  }
  void idle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(host.Idle(), 0);
      std::this_thread::sleep_for(17ms);
    }
  }
  bool idleUntil(const std::function<bool()>& done) {
    return x11::WaitUntil([&] {
      EXPECT_EQ(host.Idle(), 0);
      return done();
    });
  }
  std::vector<uint32_t> picture() { return x->GetImage(child, 0, 0, kWidth, kHeight); }
  bool readoutIs(const std::u32string& text) {
    return idleUntil([&] { return readoutShows(picture(), text); });
  }
  void click(int16_t px, int16_t py) {
    x->MovePointer(child, px, py);
    x->Button(1, true);
    x->Button(1, false);
  }
  // Idles until the host has seen a touch release of `port` (or, without
  // touch, until `writes` writes came), then checks the gesture: grabbed
  // first, released last, writes of `port` between them, each one float in
  // the float protocol. Returns the last value written (NaN when there was
  // none).
  float gesture(uint32_t port, bool touch = true, size_t writes = 1) {
    const auto ended = [&] {
      size_t n = 0;
      for (const HostCall& c : host.calls) {
        if (touch && c.kind == HostCall::Touch && c.port == port && !c.grabbed) return true;
        n += c.kind == HostCall::Write;
      }
      return !touch && n >= writes;
    };
    EXPECT_TRUE(idleUntil(ended)) << "no end of the gesture on port " << port;
    if (!touch) idle(3);
    const std::vector<HostCall> calls = host.calls;
    host.calls.clear();
    float last = NAN;
    for (size_t i = 0; i < calls.size(); ++i) {
      const HostCall& c = calls[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(c.port, port);
      const bool edge = touch && (i == 0 || i + 1 == calls.size());
      if (edge) {
        EXPECT_EQ(c.kind, HostCall::Touch);
        EXPECT_EQ(c.grabbed, i == 0);
        continue;
      }
      EXPECT_EQ(c.kind, HostCall::Write);
      EXPECT_EQ(c.size, sizeof(float));
      EXPECT_EQ(c.protocol, 0u);
      last = c.value;
    }
    return last;
  }

  std::unique_ptr<x11::XConnection> x;
  std::unique_ptr<lv2test::UIBinary> binary;
  const LV2UI_Descriptor* descriptor = nullptr;
  lv2test::UIHost host;
  xcb_window_t parent = 0;
  xcb_window_t child = 0;
};

// The panel opens embedded at its own size, tells the host that size, shows
// the defaults, and runs without a thread of its own.
TEST_P(CrestlineUI, OpensInTheParentAtItsSize) {
  const int threads = threadCount();
  open();
  EXPECT_EQ(threadCount(), threads) << "the UI runs on the host's idle calls only";
  EXPECT_EQ(x->MapState(child), XCB_MAP_STATE_VIEWABLE);
  const auto g = x->GeometrySize(child);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->first, kWidth);
  EXPECT_EQ(g->second, kHeight);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].kind, HostCall::Resize);
  EXPECT_EQ(host.calls[0].width, kWidth);
  EXPECT_EQ(host.calls[0].height, kHeight);
  EXPECT_TRUE(readoutIs(U"Input Gain: -0.1 dB")) << "the default program's input gain";
  const auto title = x->GetProperty(child, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->bytes, GetParam().className);
}

// A host that lacks what the UI needs, or asks it for another plug-in, gets
// no UI and no window; a host without ui:resize still gets its UI.
TEST_P(CrestlineUI, InstantiateRefusesWhatItCannotServe) {
  struct refusal {
    const char* name;
    bool Offer::*withheld;            // null: everything offered
    const char* pluginURI = nullptr;  // null: the class's own
    bool zeroParent = false;
  };
  const char* other = GetParam().legacy ? kCurrentURI : kLegacyURI;
  const refusal cases[] = {
      {"another plug-in", nullptr, other},       {"no ui:parent", &Offer::parent},
      {"a parent of 0", nullptr, nullptr, true}, {"no ui:idleInterface", &Offer::idle},
      {"no write function", &Offer::write},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Offer offer;
    if (c.withheld != nullptr) offer.*c.withheld = false;
    EXPECT_FALSE(host.Instantiate(descriptor, c.pluginURI ? c.pluginURI : GetParam().pluginURI,
                                  c.zeroParent ? 0 : parent, offer));
    EXPECT_TRUE(x11::TreeBelow(parent).empty());
    EXPECT_TRUE(host.calls.empty());
  }
  Offer noResize;
  noResize.resize = false;
  ASSERT_TRUE(host.Instantiate(descriptor, GetParam().pluginURI, parent, noResize));
  EXPECT_EQ(x->Children(parent).size(), 1u);
  EXPECT_TRUE(host.calls.empty());
}

// A drag on a knob goes out as plain values through the write function,
// inside a touch grab when the host offers touch; a click on Hard Clip
// writes 1. The readout names the control moved.
TEST_P(CrestlineUI, EditsGoOutAsPlainValuesInsideATouch) {
  for (const bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "with ui:touch" : "without ui:touch");
    Offer offer;
    offer.touch = touch;
    open(offer);
    host.calls.clear();
    // Up by 50 units: a quarter of the travel, -0.1 dB + 3 dB.
    x->MovePointer(child, 117, 200);
    x->Button(1, true);
    x->MovePointer(child, 117, 180);
    x->MovePointer(child, 117, 150);
    x->Button(1, false);
    EXPECT_FLOAT_EQ(gesture(kInputGain, touch, 2), 2.9f);
    EXPECT_TRUE(readoutIs(U"Input Gain: 2.9 dB"));

    click(GetParam().legacy ? 476 : 698, 418);
    EXPECT_EQ(gesture(kHardClip, touch), 1.0f);
    host.Cleanup();
  }
}

// Typing into a value field goes out as the typed plain value.
TEST_P(CrestlineUI, TypedValueGoesOut) {
  open();
  host.calls.clear();
  x->Focus(child);
  const auto before = picture();
  click(311, 210);  // the stage 1 oversampling value field
  ASSERT_TRUE(idleUntil([&] { return differing(picture(), before, 266, 200, 90, 20) > 0; }))
      << "the entry box opens";
  for (const char c : std::string("7")) x->Tap(x->KeycodeOf(static_cast<unsigned char>(c)));
  x->Tap(x->KeycodeOf(kXkReturn));
  EXPECT_EQ(gesture(kStage1Factor), 7.0f);
  EXPECT_TRUE(readoutIs(U"Oversampling: 7\u00D7"));
}

// The host's port events move the panel and the readout names what moved;
// the UI writes nothing back. Events the float protocol does not describe,
// and ports that are no control input, change nothing.
TEST_P(CrestlineUI, HostPortEventsMoveThePanel) {
  open();
  host.calls.clear();
  host.PortEvent(kInputGain, 4.5f);
  EXPECT_TRUE(readoutIs(U"Input Gain: 4.5 dB"));
  host.PortEvent(kStage2Factor, 8.0f);
  EXPECT_TRUE(readoutIs(U"Oversampling: 8\u00D7"));

  idle(3);
  const auto shown = picture();
  const float loud = 5.5f;
  const double twice[] = {5.5, 5.5};
  host.PortEvent(kInputGain, sizeof loud, 7, &loud);    // another protocol
  host.PortEvent(kInputGain, sizeof twice, 0, twice);   // not one float
  host.PortEvent(kInputGain, sizeof loud, 0, nullptr);  // no buffer
  host.PortEvent(9, loud);                              // an audio port
  host.PortEvent(99, loud);                             // no port
  host.PortEvent(kInputGain, NAN);                      // no value
  host.PortEvent(kStage2Factor, 8.0f);                  // the value it has
  idle(5);
  EXPECT_EQ(differing(picture(), shown, 0, 0, kWidth, kHeight), 0);
  EXPECT_TRUE(host.calls.empty()) << "the panel echoes no edit";
}

// The meter ports light the lamps of the current class: a peak above full
// scale lights the input lamp, a press clears it, it stays dark while the
// held peak decays and lights at a higher one. The legacy class has no
// lamps (and its plug-in no meter ports): the same events change nothing.
TEST_P(CrestlineUI, MeterPortsLightTheLamps) {
  open();
  idle(2);
  const auto dark = picture();
  const auto inputLampLit = [&] { return differing(picture(), dark, 105, 389, 40, 40) > 200; };
  host.PortEvent(13, 2.0f);
  if (GetParam().legacy) {
    idle(5);
    EXPECT_EQ(differing(picture(), dark, 0, 0, kWidth, kHeight), 0);
    return;
  }
  ASSERT_TRUE(idleUntil(inputLampLit)) << "the input lamp lights";
  EXPECT_EQ(differing(picture(), dark, 247, 389, 40, 40), 0) << "stage 1's lamp stays dark";
  host.calls.clear();
  click(125, 409);
  EXPECT_TRUE(idleUntil([&] { return differing(picture(), dark, 105, 389, 40, 40) == 0; }))
      << "the press clears the lamp";
  for (const float decayed : {1.9f, 1.8f, 1.7f}) {
    host.PortEvent(13, decayed);
    idle(2);
  }
  EXPECT_EQ(differing(picture(), dark, 105, 389, 40, 40), 0) << "it stays dark";
  host.PortEvent(13, 2.5f);
  EXPECT_TRUE(idleUntil(inputLampLit)) << "the next peak lights it again";
  host.PortEvent(14, 3.0f);
  EXPECT_TRUE(idleUntil([&] { return differing(picture(), dark, 247, 389, 40, 40) > 200; }))
      << "stage 1's lamp follows its port";
  EXPECT_TRUE(host.calls.empty()) << "a lamp press is no edit";
}

// While the user drags, the host's echoes of earlier values do not pull the
// knob back; after the drag the host's echo of the last value is no change.
TEST_P(CrestlineUI, HostEchoesDuringADragAreIgnored) {
  open();
  host.calls.clear();
  x->MovePointer(child, 117, 200);
  x->Button(1, true);
  x->MovePointer(child, 117, 180);
  ASSERT_TRUE(
      idleUntil([&] { return !host.calls.empty() && host.calls.back().kind == HostCall::Write; }));
  host.PortEvent(kInputGain, -6.0f);  // a late echo of something else
  x->MovePointer(child, 117, 150);
  x->Button(1, false);
  EXPECT_FLOAT_EQ(gesture(kInputGain, true, 2), 2.9f);
  host.PortEvent(kInputGain, 2.9f);
  idle(3);
  EXPECT_TRUE(readoutIs(U"Input Gain: 2.9 dB"));
  EXPECT_TRUE(host.calls.empty());
}

// The host's ui:scaleFactor sizes the panel and the host hears that size;
// a factor the panel does not accept leaves it at scale 1.
TEST_P(CrestlineUI, FollowsTheHostsScaleFactor) {
  struct scaleCase {
    float factor;
    int width, height;
  };
  const scaleCase cases[] = {
      {2.0f, 1608, 976}, {1.5f, 1206, 732}, {1.25f, 1005, 610}, {20.0f, kWidth, kHeight}};
  for (const scaleCase& c : cases) {
    SCOPED_TRACE(c.factor);
    host.calls.clear();
    Offer offer;
    offer.scale = c.factor;
    open(offer);
    const auto g = x->GeometrySize(child);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->first, c.width);
    EXPECT_EQ(g->second, c.height);
    ASSERT_EQ(host.calls.size(), 1u) << "the host hears the size once";
    EXPECT_EQ(host.calls[0].kind, HostCall::Resize);
    EXPECT_EQ(host.calls[0].width, c.width);
    EXPECT_EQ(host.calls[0].height, c.height);
    // The read-back needs the panel on the screen (1280 pixels wide).
    const double scale = double(c.width) / kWidth;
    EXPECT_TRUE(c.width > 1280 || idleUntil([&] {
                  return readoutShows(x->GetImage(child, 0, 0, c.width, c.height),
                                      U"Input Gain: -0.1 dB", scale, c.width);
                }));
    host.Cleanup();
    EXPECT_TRUE(x11::TreeBelow(parent).empty());
  }
}

// The host may change the scale factor of an open UI through the options
// interface: the panel takes the new size and the host hears it; what the
// panel refuses, or does not know, leaves it as it is.
TEST_P(CrestlineUI, TakesANewScaleFactorWhileOpen) {
  open();
  host.calls.clear();
  const auto size = [&] {
    return x->GeometrySize(child).value_or(std::pair<uint16_t, uint16_t>{});
  };
  EXPECT_EQ(host.Scale(), 1.0f);
  EXPECT_EQ(host.SetScale(1.5f), LV2_OPTIONS_SUCCESS);
  EXPECT_EQ(size(), (std::pair<uint16_t, uint16_t>{1206, 732}));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].kind, HostCall::Resize);
  EXPECT_EQ(host.calls[0].width, 1206);
  EXPECT_EQ(host.calls[0].height, 732);
  EXPECT_EQ(host.Scale(), 1.5f);
  EXPECT_TRUE(idleUntil([&] {
    return readoutShows(x->GetImage(child, 0, 0, 1206, 732), U"Input Gain: -0.1 dB", 1.5, 1206);
  }));

  host.calls.clear();
  EXPECT_EQ(host.SetScale(20.0f), LV2_OPTIONS_ERR_BAD_VALUE) << "out of the panel's range";
  EXPECT_EQ(host.SetScale(0.0f), LV2_OPTIONS_ERR_BAD_VALUE);
  EXPECT_EQ(host.SetScale(2.0f, true), LV2_OPTIONS_ERR_BAD_VALUE) << "not an atom:Float";
  EXPECT_EQ(host.SetUnknownOption(), LV2_OPTIONS_ERR_BAD_KEY);
  idle(3);
  EXPECT_EQ(size(), (std::pair<uint16_t, uint16_t>{1206, 732}));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.Scale(), 1.5f);

  EXPECT_EQ(host.SetScale(1.0f), LV2_OPTIONS_SUCCESS);
  EXPECT_EQ(size(), (std::pair<uint16_t, uint16_t>{kWidth, kHeight}));
}

// A UI whose parent window is destroyed reports itself closed from idle;
// cleanup afterwards is still clean.
TEST_P(CrestlineUI, ClosesWithItsParent) {
  open();
  x->Destroy(parent);
  parent = 0;
  EXPECT_TRUE(x11::WaitUntil([&] { return host.Idle() != 0; }));
  host.Cleanup();
}

INSTANTIATE_TEST_SUITE_P(Classes, CrestlineUI, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
