// A host window on the test X server with a native window opened inside it, and a handler
// that records every event.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/native/window.h"
#include "xhost.h"

namespace kestrel::native {

namespace x11 = testhost::x11;

class NativeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
    host = x11::XConnection::Connect();
    ASSERT_NE(host, nullptr) << "cannot connect to the X server";
  }

  void TearDown() override {
    if (win) win->Close();
    win.reset();
    if (host && parent) host->Destroy(parent);
  }

  // Opens a window of `size` inside a fresh host window; Input non-empty unless given.
  void Open(Size size = {120, 80}, InputMask input = 6, bool argb = false,
            std::string title = "Kestrel test") {
    parent = host->CreateHostWindow(static_cast<uint16_t>(size.Width + 40),
                                    static_cast<uint16_t>(size.Height + 40), argb);
    OpenIn(parent, size, input, std::move(title));
  }

  // Opens a window inside `in` (a window of the host, destroyed by the test or by `parent`).
  void OpenIn(xcb_window_t in, Size size = {120, 80}, InputMask input = 6,
              std::string title = "Kestrel test") {
    Options o;
    o.Size = size;
    o.Title = std::move(title);
    o.Input = input;
    o.Handler = [this](Window& w, const Event& e) {
      events.push_back(e);
      return onEvent ? onEvent(w, e) : false;
    };
    auto opened = Window::Open(kPlatformX11, in, std::move(o));
    ASSERT_TRUE(opened.ok()) << opened.err.Message();
    win = std::move(opened.value);
    id = static_cast<xcb_window_t>(win->NativeId());
    // The server answers the map with an Expose; tests start after it.
    ASSERT_TRUE(PumpFor(EventExpose)) << "no Expose after the map";
    events.clear();
  }

  // Pumps until an event of `kind` has been recorded; false when none came in time.
  bool PumpFor(EventKind kind, std::chrono::milliseconds timeout = x11::kWait) {
    return x11::WaitUntil(
        [&] {
          win->Pump(256);
          return Count(kind) > 0;
        },
        timeout);
  }

  int Count(EventKind kind) const {
    int n = 0;
    for (const Event& e : events) n += e.Kind == kind;
    return n;
  }

  const Event* Last(EventKind kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->Kind == kind) return &*it;
    }
    return nullptr;
  }

  std::unique_ptr<x11::XConnection> host;
  xcb_window_t parent = 0;
  std::unique_ptr<Window> win;
  xcb_window_t id = 0;
  std::vector<Event> events;
  // Decides whether the handler uses an event (default: not used).
  std::function<bool(Window&, const Event&)> onEvent;
};

}  // namespace kestrel::native
