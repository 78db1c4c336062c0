// X11 helpers for editor tests: the test plays the host (a parent window, XEmbed messages,
// real pointer and key input through XTEST, synthetic events where XTEST cannot reach),
// reads back what was presented, plays another application for clipboard tests, and checks
// from a fresh connection that no window was left behind.
//
// Every wait is bounded; a helper that waits returns false (or empty) when the time is up.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::testhost::x11 {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kWait = 5000ms;

// The reason to skip an X test, or empty when DISPLAY is set.
std::string SkipReason();

// Calls `step` until it returns true or `timeout` passes (1 ms between tries).
bool WaitUntil(const std::function<bool()>& step, std::chrono::milliseconds timeout = kWait);

// malloc'ed xcb replies and events.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

struct WindowOptions {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t width = 200;
  uint16_t height = 100;
  uint32_t eventMask = 0;
  uint32_t doNotPropagate = 0;
  bool inputOnly = false;
  bool argb = false;  // depth 32 with a TrueColor visual and a colormap of its own
  bool map = true;
};

// One client connection to the display.
class XConnection {
 public:
  // Null when the display cannot be reached.
  static std::unique_ptr<XConnection> Connect();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* conn() const { return conn_; }
  const xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }

  xcb_atom_t Atom(const std::string& name);
  // A window of this client (a child of the root unless `parent` is given), checked.
  xcb_window_t CreateWindow(const WindowOptions& options, xcb_window_t parent = 0);
  // A mapped host window that selects keys, structure and XEmbed-relevant events.
  xcb_window_t CreateHostWindow(uint16_t width, uint16_t height, bool argb = false);
  void Destroy(xcb_window_t window);
  // Waits until the server has handled every request sent so far.
  void Sync();

  // Window facts read from the server; nullopt / empty when the query fails.
  std::optional<uint8_t> MapState(xcb_window_t window);
  std::optional<std::pair<uint16_t, uint16_t>> GeometrySize(xcb_window_t window);
  std::vector<xcb_window_t> Children(xcb_window_t window);
  // The property's type, format and bytes; nullopt when the query fails.
  struct Property {
    xcb_atom_t type = 0;
    uint8_t format = 0;
    std::string bytes;
  };
  std::optional<Property> GetProperty(xcb_window_t window, xcb_atom_t property);
  // ZPixmap read-back of a 32-bit-per-pixel window: one 32-bit value per pixel.
  std::vector<uint32_t> GetImage(xcb_window_t window, int16_t x, int16_t y, uint16_t width,
                                 uint16_t height);
  // The first keycode whose keysyms include `keysym`; 0 for none.
  uint8_t KeycodeOf(uint32_t keysym);

  // Real input through XTEST, as the user's devices would give it.
  void MovePointer(xcb_window_t window, int16_t x, int16_t y);
  void Button(uint8_t button, bool press);
  void Key(uint8_t keycode, bool press);
  void Tap(uint8_t keycode);
  void Focus(xcb_window_t window);
  // A synthetic key event sent to `window` (SendEvent, no propagation, mask 0).
  void SendKey(xcb_window_t window, uint8_t keycode, bool press, uint32_t time, uint16_t state = 0,
               int16_t x = 1, int16_t y = 1);
  // An _XEMBED client message (format 32) with `message` in the second data word.
  void SendXEmbed(xcb_window_t window, uint32_t message, uint32_t detail = 0, uint32_t data1 = 0,
                  uint32_t data2 = 0);
  // A synthetic Expose event (count as given) to `window`.
  void SendExpose(xcb_window_t window, uint16_t count);
  // Ends the client that created `resource` (its connection is closed by the server).
  void KillClient(uint32_t resource);

  // Waits for an event that `match` accepts; the others are kept for later waits.
  XReply<xcb_generic_event_t> WaitEvent(
      const std::function<bool(const xcb_generic_event_t&)>& match,
      std::chrono::milliseconds timeout = kWait);
  // True when no event that `match` accepts arrives within `quiet`.
  bool NoEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
               std::chrono::milliseconds quiet);

 private:
  XConnection(xcb_connection_t* conn, const xcb_screen_t* screen) : conn_(conn), screen_(screen) {}
  xcb_generic_event_t* takeMatching(const std::function<bool(const xcb_generic_event_t&)>& match);

  xcb_connection_t* conn_;
  const xcb_screen_t* screen_;
  std::vector<XReply<xcb_generic_event_t>> kept_;
  // The colormap of each ARGB window, freed with the window.
  std::map<xcb_window_t, xcb_colormap_t> colormaps_;
};

// Every window below `window` (children, their children, ...), from a fresh connection.
// Throws std::runtime_error when that connection cannot be made.
std::vector<xcb_window_t> TreeBelow(xcb_window_t window);

// Another application taking part in CLIPBOARD transfers, on its own connection and thread.
class ClipboardPeer {
 public:
  enum class Offer {
    Both,        // TARGETS, UTF8_STRING and STRING
    StringOnly,  // refuses UTF8_STRING, serves STRING
    Silent,      // never answers a request
  };

  ClipboardPeer();
  ~ClipboardPeer();

  // Takes the CLIPBOARD selection with `bytes` as the text offered (sent as they are, for
  // either target). Returns when the server confirmed the ownership.
  bool Own(Offer offer, std::string bytes);
  // Targets asked for by the requests served so far, in order.
  std::vector<std::string> Requests();

  // Asks the current owner for the CLIPBOARD as `target`; the reply's property, or nullopt
  // when refused or unanswered within the timeout. `whileWaiting` runs between checks (a
  // test pumps its own window there when that window is the owner).
  std::optional<XConnection::Property> Paste(const std::string& target,
                                             const std::function<void()>& whileWaiting = {},
                                             std::chrono::milliseconds timeout = kWait);

  xcb_window_t window() const { return window_; }

 private:
  void serve();

  std::unique_ptr<XConnection> x_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, utf8_ = 0, targets_ = 0, result_ = 0;
  std::mutex mu_;
  Offer offer_ = Offer::Both;
  std::string bytes_;
  bool owning_ = false;
  std::vector<std::string> requests_;
  std::optional<XConnection::Property> answer_;
  bool answered_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kestrel::testhost::x11
