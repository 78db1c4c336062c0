// The editor kit without a window: parameter gestures, sizes, constraints
// and content scaling, with a recording context and parameter set.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ui/editorkit/editor.h"
#include "vst3/errors.h"

namespace kestrel::editorkit {
namespace {

using framework::EditorSize;

// Parameters 1 and 2 (value 0.25); every call is recorded.
class recordingParams final : public framework::EditorParameters {
 public:
  // The bool says whether the id exists. Id 99 takes the {0, false} path, which is how a gesture
  // on an unknown parameter is turned down before any edit call is logged.
  std::pair<double, bool> Normalized(uint32_t id) override {
    auto it = values.find(id);
    if (it == values.end()) return {0, false};
    return {it->second, true};
  }
  Error BeginEdit(uint32_t id) override {
    // Logged before the refusal is decided, so a refused begin still leaves "begin 1" in the list.
    calls.push_back("begin " + std::to_string(id));
    return refuseBegin ? vst3::ErrInvalidArgument : Error{};
  }
  Error PerformEdit(uint32_t id, double value) override {
    // std::to_string prints six decimals, so a value of 1 is logged as "perform 1 1.000000".
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
    performed.push_back(value);
    values[id] = value;
    return {};
  }
  Error EndEdit(uint32_t id) override {
    calls.push_back("end " + std::to_string(id));
    return {};
  }
  std::map<uint32_t, double> values{{1, 0.25}, {2, 0.25}};
  std::vector<std::string> calls;
  // Raw doubles next to the text log, for checks on the number itself such as the sign of a zero.
  std::vector<double> performed;
  bool refuseBegin = false;
};

TEST(ParamDrag, GestureProtocol) {
  recordingParams p;
  ParamDrag d;
  d.Params = &p;
  EXPECT_EQ(d.Begin(99, 0, 0), ErrUnknownParameter);
  EXPECT_FALSE(d.Active());
  EXPECT_TRUE(p.calls.empty());

  ASSERT_TRUE(d.Begin(1, 5, 7).ok());
  EXPECT_TRUE(d.Active());
  EXPECT_EQ(d.ID(), 1u);
  EXPECT_EQ(d.Value(), 0.25);
  EXPECT_EQ(d.Start(), -7) << "vertical drags measure upward";
  // Of these three calls only two reach the parameters: 1.7 is clamped to 1, NaN is dropped, and
  // -0.0 arrives as positive zero.
  d.Set(1.7);
  d.Set(std::nan(""));
  d.Set(-0.0);
  EXPECT_FALSE(std::signbit(p.performed.back()));
  // A new gesture ends the running one first.
  d.Horizontal = true;
  // Parameter 1 is still being dragged here, so the log must show "end 1" before "begin 2". With
  // Horizontal set, the start is x = 5 instead of the negated y.
  ASSERT_TRUE(d.Begin(2, 5, 7).ok());
  EXPECT_EQ(d.Start(), 5);
  d.End();
  // The second End has no gesture to close and must not log another "end 2".
  d.End();
  d.Set(0.5);  // no gesture: nothing
  EXPECT_EQ(p.calls, (std::vector<std::string>{"begin 1", "perform 1 1.000000",
                                               "perform 1 0.000000", "end 1", "begin 2", "end 2"}));

  // A refused begin edit leaves no gesture, so nothing follows for it.
  p.refuseBegin = true;
  p.calls.clear();
  EXPECT_EQ(d.Begin(1, 0, 0).Message(), "invalid argument");
  EXPECT_FALSE(d.Active());
  d.Set(0.5);
  d.End();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"begin 1"}));
}

// Content that handles no event and paints nothing, so the sizes a view reports come from this one
// size and the scale factor.
class fixedContent final : public Content {
 public:
  explicit fixedContent(EditorSize s) : size(s) {}
  bool Event(Kit&, const native::Event&) override { return false; }
  EditorSize LogicalSize() override { return size; }
  void Paint(Frame&) override {}
  EditorSize size;
};

// Builds a view around fixedContent and records each size it asks its host for. The resize
// callback captures this, so a rig has to stay where it was constructed.
struct viewRig {
  explicit viewRig(Options o, EditorSize logical = {804, 488}) {
    framework::EditorContext ctx;
    ctx.resize = [this](EditorSize s) {
      requests.push_back(s);
      return resizeError;
    };
    editor = New(std::move(ctx), std::make_unique<fixedContent>(logical), std::move(o));
  }
  // Views made without Scalable implement this interface too; they differ in what SetScaleFactor
  // answers.
  framework::ScalableEditor& scalable() {
    return *dynamic_cast<framework::ScalableEditor*>(editor.get());
  }
  std::unique_ptr<framework::EditorView> editor;
  std::vector<EditorSize> requests;
  Error resizeError;
};

Options scalableOptions() {
  Options o;
  o.Scalable = true;
  return o;
}

TEST(EditorKitView, FixedSizeFollowsTheScaleFactor) {
  viewRig rig(scalableOptions());
  auto& v = *rig.editor;
  EXPECT_EQ(v.InitialSize(), (EditorSize{804, 488}));
  // Without a Constrain option the view does not offer the resizable interface at all.
  EXPECT_EQ(dynamic_cast<framework::ResizableEditor*>(&v), nullptr);
  ASSERT_NE(dynamic_cast<framework::EditorInput*>(&v), nullptr);

  ASSERT_TRUE(rig.scalable().SetScaleFactor(1.5f).ok());
  // 804 * 1.5 = 1206 and 488 * 1.5 = 732.
  EXPECT_EQ(v.InitialSize(), (EditorSize{1206, 732}));
  EXPECT_TRUE(rig.requests.empty()) << "no window yet: the attach asks";
  EXPECT_TRUE(v.Resize({1206, 732}).ok());
  // A fixed view takes exactly its scaled size. A zero side also differs from that size, yet it
  // gets ErrInvalidSize, so validity is judged before the match.
  EXPECT_EQ(v.Resize({1200, 732}), ErrFixedSize);
  EXPECT_EQ(v.Resize({0, 732}), ErrInvalidSize);

  ASSERT_TRUE(rig.scalable().SetScaleFactor(1.25f).ok());
  EXPECT_EQ(v.InitialSize(), (EditorSize{1005, 610}));
  // Out of range (the defaults 0.5 and 8) and NaN change nothing.
  for (float bad : {0.4f, 9.0f, std::nanf("")}) {
    // NaN compares false with both limits, so it needs refusing in its own right; a refused factor
    // leaves 1.25 in force.
    EXPECT_EQ(rig.scalable().SetScaleFactor(bad), ErrScaleRange) << bad;
    EXPECT_EQ(v.InitialSize(), (EditorSize{1005, 610}));
  }
  ASSERT_TRUE(rig.scalable().SetScaleFactor(0.5f).ok());
  ASSERT_TRUE(rig.scalable().SetScaleFactor(8).ok());
  // The factor applies to the logical size, not to the last scaled one: 804 * 8 = 6432 and 488 * 8
  // = 3904, whatever was set before.
  EXPECT_EQ(v.InitialSize(), (EditorSize{6432, 3904}));
}

TEST(EditorKitView, ScaleRangeAndScalingSupport) {
  Options narrow = scalableOptions();
  narrow.MinScale = 1;
  narrow.MaxScale = 2;
  viewRig rig(narrow, {10, 10});
  // 0.75 lies inside the default range, so this refusal comes from MinScale. The upper limit 2
  // itself is accepted.
  EXPECT_EQ(rig.scalable().SetScaleFactor(0.75f), ErrScaleRange);
  EXPECT_TRUE(rig.scalable().SetScaleFactor(2).ok());
  EXPECT_EQ(rig.scalable().SetScaleFactor(2.5f), ErrScaleRange);

  viewRig fixed(Options{}, {10, 10});
  // A factor of 1 changes nothing and is accepted even without scaling support.
  EXPECT_TRUE(fixed.scalable().SetScaleFactor(1).ok());
  EXPECT_EQ(fixed.scalable().SetScaleFactor(2), ErrNoScaling);
  EXPECT_EQ(fixed.editor->InitialSize(), (EditorSize{10, 10}));
}

TEST(EditorKitView, ResizableViewConstrains) {
  Options o;
  EditorSize answer{300, 200};
  // Captured by reference so the test can change the answer later. The variable is declared before
  // the rig and therefore outlives it.
  o.Constrain = [&answer](EditorSize) { return answer; };
  viewRig rig(o, {100, 50});
  auto* r = dynamic_cast<framework::ResizableEditor*>(rig.editor.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ConstrainSize({1, 1}), (EditorSize{300, 200}));
  // An answer without positive sides is not passed on: {0, -5} comes back as {1, 1}.
  answer = {0, -5};
  EXPECT_EQ(r->ConstrainSize({1, 1}), (EditorSize{1, 1}));
  // Any size is taken, and becomes the size the editor wants.
  EXPECT_TRUE(rig.editor->Resize({640, 480}).ok());
  EXPECT_EQ(rig.editor->InitialSize(), (EditorSize{640, 480}));
}

TEST(EditorKitView, PlatformsAndInvalidAttachments) {
  Options only;
  only.Platforms = {"HWND"};
  viewRig rig(only, {10, 10});
  EXPECT_FALSE(rig.editor->SupportsPlatform("X11EmbedWindowID")) << "not in the list";
  viewRig any(Options{}, {10, 10});
  // An empty platform list admits the X11 type but not HWND, so the list narrows what this build
  // can do and does not extend it.
  EXPECT_TRUE(any.editor->SupportsPlatform("X11EmbedWindowID"));
  EXPECT_FALSE(any.editor->SupportsPlatform("HWND"));
  // A zero handle is refused for a supported type, and a nonzero handle for an unsupported one,
  // with the same error.
  EXPECT_EQ(any.editor->Attach("X11EmbedWindowID", 0), ErrInvalidAttachment);
  EXPECT_EQ(any.editor->Attach("HWND", 77), ErrInvalidAttachment);
  any.editor->Remove();  // nothing to remove
}

}  // namespace
}  // namespace kestrel::editorkit
