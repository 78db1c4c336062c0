// The native window against a real X server: open and its checks, embedding, presenting
// (read back from the server), Expose, resize, close, a host that destroys its window and a
// lost connection.
#include <xcb/xcb.h>

#include <vector>

#include "fixture.h"

namespace kestrel::native {
namespace {

using namespace std::chrono_literals;

// A test picture whose every pixel differs from its neighbours.
std::vector<uint8_t> pattern(int32_t w, int32_t h, uint8_t salt = 0) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + salt);
      p[1] = static_cast<uint8_t>(y * 5 + salt);
      p[2] = static_cast<uint8_t>((x ^ y) + salt);
      p[3] = 0x40;  // alpha is ignored
    }
  }
  return rgba;
}

// The server's 32-bit pixel for an RGBA pixel on a visual with masks 0xFF0000, 0xFF00, 0xFF.
uint32_t serverPixel(const uint8_t* p, bool argb) {
  return (argb ? 0xFF000000u : 0) | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The number of pixels that differ between the window's content and the picture.
int mismatches(x11::XConnection& x, xcb_window_t window, const std::vector<uint8_t>& rgba,
               int32_t w, int32_t h, bool argb) {
  const std::vector<uint32_t> got =
      x.GetImage(window, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  if (got.size() != static_cast<size_t>(w) * h) return w * h;
  const uint32_t keep = argb ? 0xFFFFFFFFu : 0xFFFFFFu;
  int bad = 0;
  for (size_t i = 0; i < got.size(); ++i) bad += (got[i] & keep) != serverPixel(&rgba[i * 4], argb);
  return bad;
}

TEST_F(NativeWindowTest, OpenRefusesBadArguments) {
  parent = host->CreateHostWindow(100, 100);
  x11::WindowOptions inputOnly;
  inputOnly.inputOnly = true;
  const xcb_window_t inputOnlyParent = host->CreateWindow(inputOnly);
  const xcb_window_t missing = xcb_generate_id(host->conn());  // never created
  struct Case {
    const char* name;
    std::string_view platform;
    uint64_t parent;
    Size size;
    std::string message;
  };
  const Case cases[] = {
      {"no parent", kPlatformX11, 0, {10, 10}, "native: invalid parent or size"},
      {"zero width", kPlatformX11, parent, {0, 10}, "native: invalid parent or size"},
      {"negative height", kPlatformX11, parent, {10, -1}, "native: invalid parent or size"},
      {"other platform", "HWND", parent, {10, 10}, "native: unsupported"},
      {"parent that does not exist",
       kPlatformX11,
       missing,
       {10, 10},
       "native: parent window is gone"},
      {"InputOnly parent",
       kPlatformX11,
       inputOnlyParent,
       {10, 10},
       "native: X11 parent is not an InputOutput window"},
  };
  for (const Case& c : cases) {
    auto opened = Window::Open(c.platform, c.parent, Options{c.size, "t", 6, {}});
    EXPECT_FALSE(opened.ok()) << c.name;
    EXPECT_EQ(opened.err.Message(), c.message) << c.name;
  }
  EXPECT_TRUE(Window::Open("HWND", parent, {{1, 1}, "", 0, {}}).err.Is(ErrUnsupported));
  EXPECT_TRUE(Window::Open(kPlatformX11, missing, {{1, 1}, "", 0, {}}).err.Is(ErrParentGone));
  EXPECT_TRUE(x11::TreeBelow(parent).empty());
  EXPECT_TRUE(x11::TreeBelow(inputOnlyParent).empty());
  host->Destroy(inputOnlyParent);
}

TEST_F(NativeWindowTest, OpenLeavesAMappedEmbeddedChild) {
  Open({130, 70}, 6, false, "Crestline");
  // Asked from another connection right after Open returned: the map has been handled.
  EXPECT_EQ(host->MapState(id), XCB_MAP_STATE_VIEWABLE);
  EXPECT_EQ(host->Children(parent), std::vector<xcb_window_t>{id});
  EXPECT_EQ(host->GeometrySize(id), std::make_pair(uint16_t{130}, uint16_t{70}));
  const xcb_atom_t info = host->Atom("_XEMBED_INFO");
  const auto embedInfo = host->GetProperty(id, info);
  ASSERT_TRUE(embedInfo.has_value());
  EXPECT_EQ(embedInfo->type, info);
  EXPECT_EQ(embedInfo->format, 32);
  EXPECT_EQ(embedInfo->bytes, std::string("\0\0\0\0\1\0\0\0", 8));  // version 0, mapped
  const auto name = host->GetProperty(id, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->type, XCB_ATOM_STRING);
  EXPECT_EQ(name->bytes, "Crestline");
  EXPECT_EQ(win->Size(), (Size{130, 70}));
  EXPECT_EQ(win->BackingSize(), (Size{130, 70}));
  EXPECT_EQ(win->BackingScale(), 1.0);
  EXPECT_TRUE(win->Alive());

  // Without a title no WM_NAME is set.
  auto untitled = Window::Open(kPlatformX11, parent, Options{{10, 10}, "", 0, {}});
  ASSERT_TRUE(untitled.ok()) << untitled.err.Message();
  const auto none =
      host->GetProperty(static_cast<xcb_window_t>(untitled.value->NativeId()), XCB_ATOM_WM_NAME);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->type, 0u);
}

// Both TrueColor visuals Xvfb offers: depth 24 (the root's) and depth 32 (ARGB). 804 pixels
// wide makes the picture go out in several PutImage strips.
class PresentTest : public NativeWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PresentTest, PresentedPixelsReadBack) {
  const bool argb = GetParam();
  const int32_t w = 804, h = 200;
  Open({w, h}, 6, argb);
  const std::vector<uint8_t> first = pattern(w, h, 0);
  ASSERT_TRUE(win->Present({first, w, h, w * 4}).ok());
  EXPECT_TRUE(x11::WaitUntil([&] { return mismatches(*host, id, first, w, h, argb) == 0; }));

  // The next present replaces the whole picture, through the kept frame buffer.
  const std::vector<uint8_t> second = pattern(w, h, 99);
  ASSERT_TRUE(win->Present({second, w, h, w * 4}).ok());
  EXPECT_TRUE(x11::WaitUntil([&] { return mismatches(*host, id, second, w, h, argb) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Visuals, PresentTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Depth32" : "Depth24"; });

TEST_F(NativeWindowTest, ExposeIsAnsweredFromTheKeptFrame) {
  const int32_t w = 60, h = 40;
  Open({w, h});
  const std::vector<uint8_t> picture = pattern(w, h, 3);
  ASSERT_TRUE(win->Present({picture, w, h, w * 4}).ok());
  ASSERT_TRUE(x11::WaitUntil([&] { return mismatches(*host, id, picture, w, h, false) == 0; }));

  // The host clears our window and the server asks for a repaint: the frame is sent again.
  xcb_clear_area(host->conn(), 1, id, 0, 0, 0, 0);
  host->Sync();
  ASSERT_TRUE(PumpFor(EventExpose));
  EXPECT_TRUE(x11::WaitUntil([&] { return mismatches(*host, id, picture, w, h, false) == 0; }));

  // Of a series of three only the last (count 0) counts.
  events.clear();
  host->SendExpose(id, 2);
  host->SendExpose(id, 1);
  host->SendExpose(id, 0);
  ASSERT_TRUE(PumpFor(EventExpose));
  win->Pump(256);
  EXPECT_EQ(Count(EventExpose), 1);

  // Resizing to the same size keeps the frame: an Expose still restores it.
  ASSERT_TRUE(win->Resize({w, h}).ok());
  xcb_clear_area(host->conn(), 1, id, 0, 0, 0, 0);
  host->Sync();
  events.clear();
  ASSERT_TRUE(PumpFor(EventExpose));
  EXPECT_TRUE(x11::WaitUntil([&] { return mismatches(*host, id, picture, w, h, false) == 0; }));

  // After a real resize and before the next present there is no picture to resend; the
  // handler still hears of the Expose.
  ASSERT_TRUE(win->Resize({w + 10, h}).ok());
  ASSERT_TRUE(x11::WaitUntil([&] { return host->GeometrySize(id)->first == w + 10; }));
  xcb_clear_area(host->conn(), 1, id, 0, 0, 0, 0);
  host->Sync();
  events.clear();
  ASSERT_TRUE(PumpFor(EventExpose));
  const std::vector<uint8_t> black(static_cast<size_t>(w) * h * 4, 0);
  EXPECT_EQ(mismatches(*host, id, black, w, h, false), 0);
}

TEST_F(NativeWindowTest, ResizeChangesTheServerWindow) {
  Open({100, 50});
  ASSERT_TRUE(win->Resize({220, 140}).ok());
  EXPECT_EQ(win->Size(), (Size{220, 140}));
  EXPECT_TRUE(x11::WaitUntil(
      [&] { return host->GeometrySize(id) == std::make_pair(uint16_t{220}, uint16_t{140}); }));
  EXPECT_EQ(win->Resize({0, 10}).Message(), "native: invalid size");
  EXPECT_EQ(win->Resize({10, -3}).Message(), "native: invalid size");
  EXPECT_EQ(win->Size(), (Size{220, 140}));
}

TEST_F(NativeWindowTest, HandlerClosingTheWindowEndsThePump) {
  Open();
  onEvent = [](Window& w, const Event&) {
    w.Close();
    return true;
  };
  for (int i = 0; i < 3; ++i) host->SendExpose(id, 0);
  EXPECT_EQ(win->Pump(256), 1);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(win->Closed());
  EXPECT_EQ(win->Pump(256), 0);
  EXPECT_TRUE(x11::TreeBelow(parent).empty());
}

TEST_F(NativeWindowTest, ClosedWindowRefusesEverything) {
  Open();
  win->Close();
  EXPECT_TRUE(win->Closed());
  EXPECT_EQ(win->Size(), (Size{0, 0}));
  EXPECT_EQ(win->BackingSize(), (Size{0, 0}));
  EXPECT_EQ(win->BackingScale(), 1.0);
  EXPECT_EQ(win->Pump(256), 0);
  EXPECT_FALSE(win->Alive());
  EXPECT_FALSE(win->Capture());
  EXPECT_EQ(win->NativeId(), 0u);
  EXPECT_TRUE(win->Resize({10, 10}).Is(ErrClosed));
  EXPECT_TRUE(win->SetClipboardText("x").Is(ErrClosed));
  const std::vector<uint8_t> pixel(4);
  EXPECT_TRUE(win->Present({pixel, 1, 1, 4}).ok());  // nothing happens
  win->RequestClipboardText();                       // nothing happens: no event
  win->Focus();
  win->ReleaseCapture();
  win->Close();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(x11::TreeBelow(parent).empty());
}

TEST_F(NativeWindowTest, DestroyingTheWindowObjectLeavesNothing) {
  Open();
  win.reset();  // without Close
  EXPECT_TRUE(x11::TreeBelow(parent).empty());
}

TEST_F(NativeWindowTest, HostDestroyingItsWindowClosesOurs) {
  Open();
  host->Destroy(parent);
  const xcb_window_t gone = parent;
  parent = 0;
  ASSERT_TRUE(PumpFor(EventClosed));
  EXPECT_FALSE(win->Closed());  // the editor decides when to close
  EXPECT_FALSE(win->Alive());
  const std::vector<uint8_t> pixels(120 * 80 * 4);
  EXPECT_TRUE(win->Present({pixels, 120, 80, 480}).Is(ErrParentGone));
  EXPECT_TRUE(win->Resize({50, 50}).Is(ErrParentGone));
  events.clear();
  win->RequestClipboardText();  // fails at once
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, EventClipboard);
  EXPECT_FALSE(events[0].Ok);
  win->Close();
  EXPECT_FALSE(host->MapState(gone).has_value());
}

TEST_F(NativeWindowTest, LostConnectionIsAClose) {
  Open();
  host->KillClient(id);  // the server drops our connection
  ASSERT_TRUE(PumpFor(EventClosed));
  EXPECT_FALSE(win->Alive());
  const std::vector<uint8_t> pixels(120 * 80 * 4);
  EXPECT_TRUE(win->Present({pixels, 120, 80, 480}).Is(ErrParentGone));
  EXPECT_EQ(Count(EventClosed), 1);
  win->Pump(256);
  EXPECT_EQ(Count(EventClosed), 1);
  win->Close();
  EXPECT_TRUE(x11::TreeBelow(parent).empty());
}

TEST_F(NativeWindowTest, UnmapIsAFocusLoss) {
  Open();
  xcb_unmap_window(host->conn(), id);
  host->Sync();
  ASSERT_TRUE(PumpFor(EventFocusOut));
  EXPECT_EQ(Count(EventClosed), 0);
}

TEST_F(NativeWindowTest, XEmbedMessages) {
  struct Case {
    uint32_t message;
    InputMask input;
    EventKind kind;  // EventNone: no event
  };
  const Case cases[] = {
      {0, 6, EventNone},      // EMBEDDED_NOTIFY
      {1, 6, EventNone},      // WINDOW_ACTIVATE: ignored
      {2, 6, EventFocusOut},  // WINDOW_DEACTIVATE
      {4, 6, EventFocusIn},   // FOCUS_IN
      {4, 0, EventNone},      // FOCUS_IN on a window without input
      {5, 6, EventFocusOut},  // FOCUS_OUT
      {5, 0, EventFocusOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message << " input " << int(c.input));
    Open({50, 50}, c.input);
    host->SendXEmbed(id, c.message, 0, parent);
    host->SendExpose(id, 0);  // a marker: everything before it has been handled
    ASSERT_TRUE(PumpFor(EventExpose));
    ASSERT_EQ(events.size(), c.kind == EventNone ? 1u : 2u);
    if (c.kind != EventNone) {
      EXPECT_EQ(events[0].Kind, c.kind);
    }
    win.reset();
    host->Destroy(parent);
    parent = 0;
    events.clear();
  }
}

}  // namespace
}  // namespace kestrel::native
