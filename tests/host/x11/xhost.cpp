/*
 * Gives tests their own X client: it creates windows, injects input, sends synthetic events, reads
 * window state back and waits for events, and it adds a clipboard partner on a separate
 * connection. Most operations that change server state end in a round trip, so their effect is in
 * place when they return. Events that a wait did not ask for are kept for later waits, so the
 * order of waits need not match the order of arrival. The clipboard partner runs a thread that
 * reads all events of its connection, and exchanges results with the test's thread under a mutex.
 */
#include "xhost.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kestrel::testhost::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Takes only cookies of _checked requests. It waits for the server's verdict, so a failure
// surfaces here as an exception; the error of an unchecked request would arrive in the event queue
// instead, where takeMatching drops it.
void check(xcb_connection_t* conn, xcb_void_cookie_t cookie, const char* what) {
  if (XReply<xcb_generic_error_t> err{xcb_request_check(conn, cookie)}) {
    throw std::runtime_error(std::string(what) + " failed with X error " +
                             std::to_string(err->error_code));
  }
}

// Waits until the connection's socket is readable or `until` passes.
void waitReadable(xcb_connection_t* conn, Clock::time_point until) {
  // The wait is clamped to 0..10 ms: 250 ms left polls for 10, a deadline already passed polls for
  // 0. The cap matters because events that xcb has already read from the socket no longer make it
  // readable, so callers must come back to look at xcb's queue.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
  ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), 10))));
}

// The result points into the connection's setup data: it must not be freed and is valid only while
// the connection lives. Null when the screen has no such visual.
const xcb_visualtype_t* argbVisual(const xcb_screen_t* screen) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != 32) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data;
    }
  }
  return nullptr;
}

}  // namespace

std::string SkipReason() {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset. An empty return value means the tests can run; no connection
  // is tried here.
  if (display == nullptr || *display == 0) return "DISPLAY is not set: no X server to test against";
  return {};
}

// The step runs at least once, even with a zero timeout, and the deadline is checked only between
// steps, so a slow step can overrun it.
bool WaitUntil(const std::function<bool()>& step, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    if (step()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(1ms);
  }
}

std::unique_ptr<XConnection> XConnection::Connect() {
  // A server whose last client has just gone resets itself (Xvfb without
  // -noreset) and refuses connections meanwhile: the previous test's
  // disconnect can leave the next test's connect in that gap.
  xcb_connection_t* conn = nullptr;
  WaitUntil(
      [&conn] {
        conn = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(conn)) return true;
        // xcb_connect returns an object even when it fails, and that object must be released with
        // xcb_disconnect. Nulling conn afterwards lets the check after the loop tell a timeout
        // from success.
        xcb_disconnect(conn);
        conn = nullptr;
        return false;
      },
      5s);
  if (conn == nullptr) return nullptr;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  return std::unique_ptr<XConnection>(new XConnection(conn, screen));
}

XConnection::~XConnection() {
  kept_.clear();
  xcb_disconnect(conn_);
}

xcb_atom_t XConnection::Atom(const std::string& name) {
  // The 0 is only_if_exists, so an unknown name is created rather than refused. A result of 0
  // means the request failed.
  XReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return r ? r->atom : 0;
}

// A parent of 0 stands for the root window. Throws if the server refuses the window or the
// colormap.
xcb_window_t XConnection::CreateWindow(const WindowOptions& options, xcb_window_t parent) {
  if (parent == 0) parent = root();
  const xcb_window_t id = xcb_generate_id(conn_);
  if (options.inputOnly) {
    // An InputOnly window has depth 0 and accepts neither a background nor a border, so only the
    // event mask is passed; doNotPropagate is not applied in this branch.
    const uint32_t values[] = {options.eventMask};
    check(conn_,
          xcb_create_window_checked(conn_, 0, id, parent, options.x, options.y, options.width,
                                    options.height, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values),
          "CreateWindow (InputOnly)");
  } else if (options.argb) {
    const xcb_visualtype_t* visual = argbVisual(screen_);
    if (!visual) throw std::runtime_error("the display offers no depth-32 TrueColor visual");
    const xcb_colormap_t colormap = xcb_generate_id(conn_);
    check(conn_,
          xcb_create_colormap_checked(conn_, XCB_COLORMAP_ALLOC_NONE, colormap, root(),
                                      visual->visual_id),
          "CreateColormap");
    // The values must follow the ascending bit order of the mask, not the order in which the flags
    // are written. The border pixel and colormap are required here: their defaults are taken from
    // the parent, and with a parent of another depth the server would answer BadMatch.
    const uint32_t values[] = {0, 0, options.eventMask, options.doNotPropagate, colormap};
    check(conn_,
          xcb_create_window_checked(conn_, 32, id, parent, options.x, options.y, options.width,
                                    options.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                    visual->visual_id,
                                    XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK |
                                        XCB_CW_DONT_PROPAGATE | XCB_CW_COLORMAP,
                                    values),
          "CreateWindow (ARGB)");
    // Remembered by window id so that Destroy can free the colormap along with its window.
    colormaps_[id] = colormap;
  } else {
    const uint32_t values[] = {screen_->white_pixel, options.eventMask, options.doNotPropagate};
    check(conn_,
          xcb_create_window_checked(
              conn_, XCB_COPY_FROM_PARENT, id, parent, options.x, options.y, options.width,
              options.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
              XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_DONT_PROPAGATE, values),
          "CreateWindow");
  }
  if (options.map) xcb_map_window(conn_, id);
  Sync();
  return id;
}

xcb_window_t XConnection::CreateHostWindow(uint16_t width, uint16_t height, bool argb) {
  WindowOptions options;
  options.width = width;
  options.height = height;
  options.argb = argb;
  // Structure and substructure notification report changes of this window as well as of windows
  // embedded directly in it, such as a child being created, mapped or resized.
  options.eventMask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  return CreateWindow(options);
}

// The request is unchecked, so destroying a window that is already gone does not throw.
void XConnection::Destroy(xcb_window_t window) {
  xcb_destroy_window(conn_, window);
  if (auto it = colormaps_.find(window); it != colormaps_.end()) {
    xcb_free_colormap(conn_, it->second);
    colormaps_.erase(it);
  }
  Sync();
}

void XConnection::Sync() {
  // The server handles one client's requests in order, so the reply to this cheap query proves
  // that everything sent before it has been processed. Events those requests caused for this
  // client have then arrived too. The reply's content is irrelevant.
  XReply<xcb_get_input_focus_reply_t>(
      xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

std::optional<uint8_t> XConnection::MapState(xcb_window_t window) {
  XReply<xcb_get_window_attributes_reply_t> r(
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
  // No reply means an error, typically a window that no longer exists; the caller sees that as
  // nullopt rather than as an unmapped state.
  if (!r) return std::nullopt;
  return r->map_state;
}

std::optional<std::pair<uint16_t, uint16_t>> XConnection::GeometrySize(xcb_window_t window) {
  XReply<xcb_get_geometry_reply_t> r(
      xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
  if (!r) return std::nullopt;
  return std::make_pair(r->width, r->height);
}

std::vector<xcb_window_t> XConnection::Children(xcb_window_t window) {
  XReply<xcb_query_tree_reply_t> r(
      xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
  // A vanished window and a window without children both give an empty list. Otherwise these are
  // the direct children, bottom of the stack first.
  if (!r) return {};
  const xcb_window_t* c = xcb_query_tree_children(r.get());
  return {c, c + xcb_query_tree_children_length(r.get())};
}

std::optional<XConnection::Property> XConnection::GetProperty(xcb_window_t window,
                                                              xcb_atom_t property) {
  // The property is left in place (delete is 0). The length counts 32-bit units, so 1 << 20 reads
  // at most 4 MiB. A property that is not set still gets a reply, with type 0 and no bytes;
  // nullopt means the request itself failed.
  XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
      nullptr));
  if (!r) return std::nullopt;
  Property p;
  p.type = r->type;
  p.format = r->format;
  p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                 xcb_get_property_value_length(r.get()));
  return p;
}

std::vector<uint32_t> XConnection::GetImage(xcb_window_t window, int16_t x, int16_t y,
                                            uint16_t width, uint16_t height) {
  XReply<xcb_get_image_reply_t> r(xcb_get_image_reply(
      conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, width, height, ~0u),
      nullptr));
  if (!r) return {};
  const auto n = static_cast<size_t>(width) * height;
  // Four bytes per pixel are expected: a 10 by 10 area needs 400. A drawable whose format packs
  // pixels tighter yields an empty result instead of a read past the reply. The pixels are copied
  // in the server's byte order, unconverted.
  if (static_cast<size_t>(xcb_get_image_data_length(r.get())) < n * 4) return {};
  std::vector<uint32_t> pixels(n);
  std::memcpy(pixels.data(), xcb_get_image_data(r.get()), n * 4);
  return pixels;
}

uint8_t XConnection::KeycodeOf(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const uint8_t first = setup->min_keycode;
  // X keycodes start at 8 or above, so the count fits in 8 bits: 8 to 255 gives 248.
  const auto count = static_cast<uint8_t>(setup->max_keycode - first + 1);
  XReply<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
      conn_, xcb_get_keyboard_mapping(conn_, first, count), nullptr));
  if (!r) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
  const int per = r->keysyms_per_keycode;
  // Columns form the outer loop so that a key giving the keysym without modifiers is preferred
  // over one that needs them. With 4 keysyms per keycode and a first keycode of 8, a match at
  // syms[120] is code 30, column 0, hence keycode 38. A result of 0 means not found, as 0 is no
  // valid keycode.
  for (int column = 0; column < per; ++column) {
    for (int code = 0; code < count; ++code) {
      if (syms[code * per + column] == keysym) return static_cast<uint8_t>(first + code);
    }
  }
  return 0;
}

void XConnection::MovePointer(xcb_window_t window, int16_t x, int16_t y) {
  // XTEST motion is given in root coordinates here, so the window's position is resolved first.
  // The 0 passed as detail below makes the move absolute.
  XReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      conn_, xcb_translate_coordinates(conn_, window, root(), x, y), nullptr));
  if (!at) throw std::runtime_error("TranslateCoordinates failed");
  xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), at->dst_x, at->dst_y,
                      0);
  Sync();
}

// XTEST delays each fake event by this many milliseconds, so that two events never share a
// server time stamp (key forwarding tells events apart by their time stamps, as a user's
// keyboard always allows).
constexpr uint32_t kInputDelayMs = 2;

// The event happens wherever the pointer is, so call MovePointer first; a click takes one call
// with press true and another with false.
void XConnection::Button(uint8_t button, bool press) {
  xcb_test_fake_input(conn_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, kInputDelayMs,
                      XCB_NONE, 0, 0, 0);
  Sync();
}

// The server routes this like real typing, by input focus, so the intended receiver must have the
// focus beforehand. SendKey, in contrast, addresses a window directly.
void XConnection::Key(uint8_t keycode, bool press) {
  xcb_test_fake_input(conn_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, kInputDelayMs,
                      XCB_NONE, 0, 0, 0);
  Sync();
}

void XConnection::Tap(uint8_t keycode) {
  Key(keycode, true);
  Key(keycode, false);
}

void XConnection::Focus(xcb_window_t window) {
  // If the window later stops being viewable, the focus reverts to PointerRoot. The window must be
  // viewable already, otherwise the server refuses the change, and this unchecked request does not
  // report that.
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  Sync();
}

void XConnection::SendKey(xcb_window_t window, uint8_t keycode, bool press, uint32_t time,
                          uint16_t state, int16_t x, int16_t y) {
  xcb_key_press_event_t e{};
  e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  e.detail = keycode;
  e.time = time;
  e.root = root();
  e.event = window;
  e.event_x = x;
  e.event_y = y;
  e.state = state;
  e.same_screen = 1;
  // With an event mask of 0 the event goes to the client that created the window, whatever that
  // client selected. The server marks it as sent, setting the top bit of response_type, so the
  // receiver can tell it from real input. The time stamp is the caller's, not the server's.
  xcb_send_event(conn_, 0, window, 0, reinterpret_cast<const char*>(&e));
  Sync();
}

void XConnection::SendXEmbed(xcb_window_t window, uint32_t message, uint32_t detail, uint32_t data1,
                             uint32_t data2) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = window;
  m.type = Atom("_XEMBED");
  // The five words follow the XEMBED layout: time, message, detail, data1, data2.
  m.data.data32[0] = XCB_CURRENT_TIME;
  m.data.data32[1] = message;
  m.data.data32[2] = detail;
  m.data.data32[3] = data1;
  m.data.data32[4] = data2;
  xcb_send_event(conn_, 0, window, 0, reinterpret_cast<const char*>(&m));
  Sync();
}

void XConnection::SendExpose(xcb_window_t window, uint16_t count) {
  xcb_expose_event_t e{};
  e.response_type = XCB_EXPOSE;
  e.window = window;
  e.width = 1;
  e.height = 1;
  // The number of Expose events still to follow; 0 marks the last of a series, on which a client
  // may choose to repaint.
  e.count = count;
  xcb_send_event(conn_, 0, window, 0, reinterpret_cast<const char*>(&e));
  Sync();
}

// Any resource id created by the target client will do, such as one of its windows; the server
// closes that client's whole connection.
void XConnection::KillClient(uint32_t resource) {
  xcb_kill_client(conn_, resource);
  Sync();
}

xcb_generic_event_t* XConnection::takeMatching(
    const std::function<bool(const xcb_generic_event_t&)>& match) {
  // Kept events are older than those still in xcb's queue, so searching them first returns matches
  // in order of arrival. The caller takes ownership of the returned event.
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (match(**it)) {
      xcb_generic_event_t* e = it->release();
      kept_.erase(it);
      return e;
    }
  }
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
    if (e->response_type != 0 && match(*e)) return e;
    // A response_type of 0 is an error, not an event: it is never shown to match and is freed.
    // Other events that do not match are kept for a later wait.
    if (e->response_type != 0) {
      kept_.emplace_back(e);
    } else {
      std::free(e);
    }
  }
  return nullptr;
}

XReply<xcb_generic_event_t> XConnection::WaitEvent(
    const std::function<bool(const xcb_generic_event_t&)>& match,
    std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // Requests still in xcb's output buffer would never reach the server while this loop only
  // listens, and the awaited event might depend on them.
  xcb_flush(conn_);
  for (;;) {
    if (xcb_generic_event_t* e = takeMatching(match)) return XReply<xcb_generic_event_t>(e);
    // Checked after looking for a match, so an event already present is found even with a zero
    // timeout.
    if (Clock::now() >= until || xcb_connection_has_error(conn_)) return nullptr;
    waitReadable(conn_, until);
  }
}

bool XConnection::NoEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
                          std::chrono::milliseconds quiet) {
  // Lets events caused by earlier requests arrive before the quiet period begins. Events kept by
  // previous waits count as well, and a match that makes this false is consumed.
  Sync();
  return WaitEvent(match, quiet) == nullptr;
}

std::vector<xcb_window_t> TreeBelow(xcb_window_t window) {
  auto x = XConnection::Connect();
  // An empty answer would read as "nothing of ours is left": fail instead.
  if (!x) throw std::runtime_error("cannot connect to the X server to query the window tree");
  std::vector<xcb_window_t> all;
  // Walks the tree with an explicit stack. The starting window is not part of the result, and a
  // window that disappears during the walk simply contributes no children.
  std::vector<xcb_window_t> todo{window};
  while (!todo.empty()) {
    const xcb_window_t w = todo.back();
    todo.pop_back();
    for (xcb_window_t c : x->Children(w)) {
      all.push_back(c);
      todo.push_back(c);
    }
  }
  return all;
}

ClipboardPeer::ClipboardPeer() : x_(XConnection::Connect()) {
  if (!x_) throw std::runtime_error("cannot connect to the X server");
  WindowOptions options;
  options.width = 1;
  options.height = 1;
  options.map = false;
  options.eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  window_ = x_->CreateWindow(options);
  clipboard_ = x_->Atom("CLIPBOARD");
  utf8_ = x_->Atom("UTF8_STRING");
  targets_ = x_->Atom("TARGETS");
  result_ = x_->Atom("PEER_RESULT");
  // Started last: the thread uses the window and the atoms without locking, so they must be set
  // before it runs and stay unchanged afterwards.
  thread_ = std::thread([this] { serve(); });
}

ClipboardPeer::~ClipboardPeer() {
  stop_ = true;
  // The thread uses x_ and the other members, so it has to end before they are destroyed. When
  // idle it notices the flag after about 10 ms.
  thread_.join();
}

bool ClipboardPeer::Own(Offer offer, std::string bytes) {
  {
    // The offer is stored before ownership is claimed, because the thread may have to serve a
    // request as soon as the server knows the new owner.
    std::lock_guard lock(mu_);
    offer_ = offer;
    bytes_ = std::move(bytes);
    owning_ = true;
  }
  xcb_connection_t* c = x_->conn();
  xcb_set_selection_owner(c, window_, clipboard_, XCB_CURRENT_TIME);
  XReply<xcb_get_selection_owner_reply_t> r(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
  // SetSelectionOwner has no reply of its own, so asking for the owner confirms the claim.
  return r && r->owner == window_;
}

std::vector<std::string> ClipboardPeer::Requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

std::optional<XConnection::Property> ClipboardPeer::Paste(const std::string& target,
                                                          const std::function<void()>& whileWaiting,
                                                          std::chrono::milliseconds timeout) {
  {
    // The previous answer is cleared before the new request goes out; otherwise the wait below
    // could return stale data.
    std::lock_guard lock(mu_);
    answered_ = false;
    answer_.reset();
  }
  xcb_connection_t* c = x_->conn();
  xcb_convert_selection(c, window_, clipboard_, x_->Atom(target), result_, XCB_CURRENT_TIME);
  xcb_flush(c);
  std::optional<XConnection::Property> answer;
  WaitUntil(
      [&] {
        // Called without the mutex held, so the callback may use Requests() and may run the event
        // loop of the selection's owner if that lives on this thread.
        if (whileWaiting) whileWaiting();
        std::lock_guard lock(mu_);
        if (!answered_) return false;
        answer = answer_;
        return true;
      },
      timeout);
  // Empty both when the timeout passes and when the owner refused the conversion.
  return answer;
}

void ClipboardPeer::serve() {
  xcb_connection_t* c = x_->conn();
  while (!stop_) {
    XReply<xcb_generic_event_t> e(xcb_poll_for_event(c));
    if (!e) {
      if (xcb_connection_has_error(c)) return;
      waitReadable(c, Clock::now() + 10ms);
      continue;
    }
    // Strips the flag for sent events. A SelectionNotify (31) comes from another client through
    // SendEvent and arrives as 0x9F; masked, it is 0x1F, which is 31 again.
    const uint8_t type = e->response_type & 0x7F;
    if (type == XCB_SELECTION_REQUEST) {
      const auto& r = *reinterpret_cast<const xcb_selection_request_event_t*>(e.get());
      // The name is fetched before the mutex is taken, so the test's thread is not blocked during
      // the round trip.
      XReply<xcb_get_atom_name_reply_t> name(
          xcb_get_atom_name_reply(c, xcb_get_atom_name(c, r.target), nullptr));
      std::string targetName = name ? std::string(xcb_get_atom_name_name(name.get()),
                                                  xcb_get_atom_name_name_length(name.get()))
                                    : std::string();
      std::lock_guard lock(mu_);
      requests_.push_back(targetName);
      // The request is recorded but gets no notification at all, which leaves the requestor to run
      // into its own timeout.
      if (offer_ == Offer::Silent) continue;
      // Old-style requestors may pass no property; by convention the target atom then names it.
      const xcb_atom_t property = r.property ? r.property : r.target;
      bool served = false;
      if (r.target == targets_) {
        const xcb_atom_t offered[] = {targets_, utf8_, XCB_ATOM_STRING};
        const bool both = offer_ == Offer::Both;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                            both ? 3 : 2, both ? offered : offered + 1);
        served = true;
      } else if ((r.target == utf8_ && offer_ == Offer::Both) || r.target == XCB_ATOM_STRING) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                            static_cast<uint32_t>(bytes_.size()), bytes_.data());
        served = true;
      }
      xcb_selection_notify_event_t n{};
      n.response_type = XCB_SELECTION_NOTIFY;
      n.time = r.time;
      n.requestor = r.requestor;
      n.selection = r.selection;
      n.target = r.target;
      // XCB_NONE tells the requestor that the conversion was refused. The property is written
      // before this event is sent, so the data is there when the requestor looks.
      n.property = served ? property : XCB_NONE;
      xcb_send_event(c, 0, r.requestor, 0, reinterpret_cast<const char*>(&n));
      xcb_flush(c);
    } else if (type == XCB_SELECTION_NOTIFY) {
      const auto& n = *reinterpret_cast<const xcb_selection_notify_event_t*>(e.get());
      std::optional<XConnection::Property> answer;
      // Read before locking, since it needs a round trip. Answer and flag are then set under one
      // lock, so Paste never sees the flag without its data.
      if (n.property != XCB_NONE) answer = x_->GetProperty(window_, n.property);
      std::lock_guard lock(mu_);
      answer_ = answer;
      answered_ = true;
    } else if (type == XCB_SELECTION_CLEAR) {
      std::lock_guard lock(mu_);
      owning_ = false;
    }
  }
}

}  // namespace kestrel::testhost::x11
