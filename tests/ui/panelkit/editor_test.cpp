// The panel editor through the editor kit in a real X window: pointer drags,
// the entry box typed into with the keyboard, host keys, and the picture.
#include "ui/panelkit/editor.h"

#include "ui/panelkit/host_keys.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "xhost.h"

namespace kestrel::panelkit::testing {
namespace {

namespace x11 = testhost::x11;
using Log = std::vector<std::string>;

class PanelEditorTest : public PanelTest {
 protected:
  void SetUp() override {
    if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
    PanelTest::SetUp();
    host = x11::XConnection::Connect();
    ASSERT_NE(host, nullptr);
    recording = std::make_shared<RecordingParams>(registry);
    context.Parameters = recording;
    context.startTimer = [this](std::chrono::nanoseconds, framework::EditorTick t) {
      tick = std::move(t);
      return Result<framework::EditorTimerCancel>([this] { tick = nullptr; });
    };
    context.resize = [](framework::EditorSize) { return Error(); };
  }
  void TearDown() override {
    if (view) view->Remove();
    view.reset();
    if (host && parent) host->Destroy(parent);
  }

  void attach() {
    view = NewEditor(context, source, layout);
    ASSERT_NE(view, nullptr);
    parent = host->CreateHostWindow(840, 240);
    ASSERT_FALSE(view->Attach("X11EmbedWindowID", parent));
    auto children = host->Children(parent);
    ASSERT_EQ(children.size(), 1u);
    child = children[0];
  }
  // Ticks the editor until `done` holds.
  bool tickUntil(const std::function<bool()>& done) {
    return x11::WaitUntil([&] {
      if (tick) tick();
      return done();
    });
  }
  bool logged(const std::string& line) {
    const auto& log = recording->log;
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  uint32_t pixel(int x, int y) { return host->GetImage(child, x, y, 1, 1).at(0) & 0xffffff; }

  std::unique_ptr<x11::XConnection> host;
  std::shared_ptr<RecordingParams> recording;
  framework::EditorContext context;
  framework::EditorTick tick;
  std::unique_ptr<framework::EditorView> view;
  xcb_window_t parent = 0, child = 0;
};

TEST_F(PanelEditorTest, DragAndTypedValueReachTheHostAsEdits) {
  attach();
  EXPECT_EQ(view->InitialSize(), (framework::EditorSize{800, 200}));
  host->MovePointer(child, 100, 100);
  host->Button(1, true);
  host->MovePointer(child, 100, 80);
  host->Button(1, false);
  ASSERT_TRUE(tickUntil([&] { return logged("end 1"); }));
  EXPECT_EQ(recording->log.size(), 3u);
  EXPECT_NEAR(value(kFreq), 0.15, 1e-12);  // 20 units up from the default 0.05
  recording->log.clear();

  // A press on the value field opens the box and takes the keyboard focus.
  host->MovePointer(child, 250, 138);
  host->Button(1, true);
  host->Button(1, false);
  ASSERT_TRUE(tickUntil([&] { return pixel(218, 138) == 0xf2a93b; }));  // the accent frame
  for (uint32_t keysym : {uint32_t{'4'}, uint32_t{'0'}, uint32_t{'0'}, 0xff0du /* Return */}) {
    host->Tap(host->KeycodeOf(keysym));
  }
  ASSERT_TRUE(tickUntil([&] { return logged("end 2"); }));
  EXPECT_EQ(recording->log, (Log{"begin 2", "perform 2 0.4", "end 2"}));
  // Keys come from the window now: the host's copies of them are dropped.
  auto* input = dynamic_cast<framework::EditorInput*>(view.get());
  ASSERT_NE(input, nullptr);
  EXPECT_FALSE(input->OnKey({0, 2, 0}, true));  // Tab
}

TEST_F(PanelEditorTest, HostKeysDriveThePanelWhenTheWindowHasNoKeys) {
  attach();
  auto* input = dynamic_cast<framework::EditorInput*>(view.get());
  ASSERT_NE(input, nullptr);
  setValue(kFreq, 0.5);
  EXPECT_TRUE(input->OnKey({0, 2, 0}, true));     // Tab: focus on the first dial
  EXPECT_FALSE(input->OnKey({0, 12, 0}, false));  // a key going up is ignored
  EXPECT_TRUE(input->OnKey({0, 12, 0}, true));    // Up
  EXPECT_NEAR(value(kFreq), 0.51, 1e-12);
  EXPECT_FALSE(input->OnKey({'c', 0, static_cast<int16_t>(HostCommand)},
                            true));  // a shortcut stays the host's
}

TEST_F(PanelEditorTest, APanelThatCannotBeBuiltGivesNoEditor) {
  Dial unknown = dial(42, 10);
  layout.Controls.emplace_back(std::in_place_type<Dial>, std::move(unknown));
  ::testing::internal::CaptureStderr();
  auto v = NewEditor(context, source, layout);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, nullptr);
  EXPECT_NE(err.find("panelkit: \"Test Panel\" has no parameter 42\n"), std::string::npos) << err;
  EXPECT_EQ(err.rfind("kestrel: ", 0), 0u) << err;
}

}  // namespace
}  // namespace kestrel::panelkit::testing
