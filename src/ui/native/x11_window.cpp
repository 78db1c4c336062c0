// The X11 backend: opening, painting, structure notifications, closing and the pump.
#include "ui/native/x11_window.h"

#include <cstdlib>
#include <memory>

namespace kestrel::native {

namespace {

constexpr uint32_t kInputEvents =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_EXPOSURE |
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;  // 0x22A07F
// Lacks the key, enter, leave and plain motion bits of kInputEvents: 0x22A07F less 0x73 is
// 0x22A00C. Button, expose, structure and focus events are selected even without input.
constexpr uint32_t kViewEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_EXPOSURE |
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_FOCUS_CHANGE;  // 0x22A00C

constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedWindowDeactivate = 2;
constexpr uint32_t kXEmbedFocusIn = 4;
constexpr uint32_t kXEmbedFocusOut = 5;
constexpr uint32_t kXEmbedMapped = 1;

// Replies and errors of libxcb are malloc'ed; these own them.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Indexed by the core protocol's error codes, so 3 gives BadWindow. Codes past 17 lie beyond the
// table, such as those of extensions, which start at 128.
const char* errorName(uint8_t code) {
  static const char* const names[] = {
      "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  return code < std::size(names) ? names[code] : "extension error";
}

// Waits for the server to have handled every request sent so far.
void roundTrip(xcb_connection_t* conn) {
  // The server handles one client's requests in order, so the reply to this query, which changes
  // nothing, proves the earlier ones are done. Events sent before it wait in libxcb's queue.
  Reply<xcb_get_input_focus_reply_t>(
      xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

}  // namespace

Error ConnectionError(xcb_connection_t* conn) {
  switch (xcb_connection_has_error(conn)) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return Error::New("xcb: extension not supported");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return Error::New("xcb: out of memory");
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return Error::New("xcb: request length exceeded");
    case XCB_CONN_CLOSED_PARSE_ERR:
      return Error::New("xcb: cannot parse the display name");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return Error::New("xcb: no such screen on the display");
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
      return Error::New("xcb: file descriptor passing failed");
    default:
      return Error::New("xcb: connection to the X server failed or closed");
  }
}

Error RequestError(const xcb_generic_error_t* error) {
  return Error::New("xcb: X error " + std::to_string(error->error_code) + " (" +
                    errorName(error->error_code) + ") for request " +
                    std::to_string(error->major_code));
}

// Counts the whole image rows that fit into maxBytes: 262116 bytes hold 81 rows of 3200 bytes. The
// result is never below 1, since put steps by this value and would otherwise loop for ever.
int32_t RowsPerRequest(uint32_t maxBytes, int32_t stride) {
  if (stride <= 0) return 1;
  const uint32_t rows = maxBytes / static_cast<uint32_t>(stride);
  return rows < 1 ? 1 : static_cast<int32_t>(rows);
}

Result<std::unique_ptr<X11Window>> X11Window::Open(Window& window, uint64_t parent,
                                                   const Options& options) {
  // libxcb writes no log of its own, so there is nothing to switch off.
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(conn)) {
    Error err = ConnectionError(conn);
    xcb_disconnect(conn);
    return err;
  }
  // From here on the connection belongs to x, so each early return below closes it through the
  // destructor.
  std::unique_ptr<X11Window> x(new X11Window(window, conn));
  x->input_ = options.Input;
  // Tested before narrowing, or 0x100000001 would pass as window 1.
  if (parent > UINT32_MAX) return ErrParentGone;  // no X id is that wide
  const auto parentId = static_cast<xcb_window_t>(parent);
  // checkParent fills in the screen, visual, depth, keymap and atoms that createChild and later
  // calls rely on, so it has to run first.
  if (Error err = x->checkParent(parentId)) return err;
  if (Error err = x->createChild(parentId, options)) return err;
  return x;
}

X11Window::~X11Window() {
  if (conn_) xcb_disconnect(conn_);
}

Error X11Window::checkParent(xcb_window_t parent) {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  // Both requests go out before either reply is awaited, which costs one round trip instead of
  // two.
  const auto attrCookie = xcb_get_window_attributes(conn_, parent);
  const auto geomCookie = xcb_get_geometry(conn_, parent);
  xcb_generic_error_t* attrErr = nullptr;
  xcb_generic_error_t* geomErr = nullptr;
  Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(conn_, attrCookie, &attrErr));
  Reply<xcb_get_geometry_reply_t> geom(xcb_get_geometry_reply(conn_, geomCookie, &geomErr));
  std::free(attrErr);
  std::free(geomErr);
  // Asked first, because a broken connection also leaves replies null and would pass for a missing
  // parent.
  if (xcb_connection_has_error(conn_)) return ConnectionError(conn_);
  if (!attrs || !geom) return ErrParentGone;
  if (attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    return Error::New("native: X11 parent is not an InputOutput window");
  }
  for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
    if (it.data->root == geom->root) {
      screen_ = it.data;
      break;
    }
  }
  if (!screen_) return Error::New("native: X11 parent's screen not found");
  if (Error err = findVisual(setup, attrs->visual, geom->depth)) return err;
  // The server gives its limit in units of 4 bytes, and 24 bytes go to the fixed part of a
  // PutImage request: 65535 units leave 262116 bytes. The member holds this byte count; put turns
  // it into rows.
  maxRows_ = static_cast<uint32_t>(setup->maximum_request_length) * 4 - 24;
  if (Error err = loadKeymap()) return err;
  internAtoms();
  return {};
}

// Looks up the parent's visual among the screen's depths and describes it for the pixel
// conversion. The child is created with the same visual and depth. The members are set only when
// everything was found.
Error X11Window::findVisual(const xcb_setup_t* setup, xcb_visualid_t visualId, uint8_t depth) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != visualId) continue;
      // Only with TrueColor do the masks place fixed colour values in a pixel; other classes go
      // through a colormap that can change them or hold the colours.
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        return Error::New("native: X11 visual is not TrueColor");
      }
      Visual visual;
      visual.Depth = depth;
      visual.MSBFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
      visual.Red = v.data->red_mask;
      visual.Green = v.data->green_mask;
      visual.Bl = v.data->blue_mask;
      // Depth does not tell the storage size: pixels of depth 24 often occupy 32 bits, which the
      // server's format list says.
      for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth) {
          visual.BitsPerPixel = f.data->bits_per_pixel;
          visual.ScanlinePad = f.data->scanline_pad;
        }
      }
      if (visual.BitsPerPixel == 0) return Error::New("native: X11 depth has no pixmap format");
      visual_ = visual;
      visualId_ = visualId;
      depth_ = depth;
      return {};
    }
  }
  return Error::New("native: X11 parent visual not found");
}

void X11Window::internAtoms() {
  static constexpr std::string_view names[] = {
      "_XEMBED", "_XEMBED_INFO", "CLIPBOARD", "UTF8_STRING", "TARGETS", "KESTRL_NATIVE_PASTE"};
  // Must stay in the order of names, as the loops pair the two by index.
  xcb_atom_t* slots[] = {&atoms_.embed, &atoms_.embedInfo, &atoms_.clipboard,
                         &atoms_.utf8,  &atoms_.targets,   &atoms_.paste};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    cookies[i] = xcb_intern_atom(conn_, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
  }
  for (size_t i = 0; i < std::size(names); ++i) {
    xcb_generic_error_t* err = nullptr;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn_, cookies[i], &err));
    std::free(err);
    *slots[i] = reply ? reply->atom : 0;
  }
}

Error X11Window::createChild(xcb_window_t parent, const Options& options) {
  const xcb_window_t id = xcb_generate_id(conn_);
  if (xcb_connection_has_error(conn_)) return ConnectionError(conn_);
  // The values follow the order of the mask bits: back pixel, border pixel, event mask.
  const uint32_t values[] = {0, 0, input_ != 0 ? kInputEvents : kViewEvents};
  const auto cookie = xcb_create_window_checked(
      conn_, depth_, id, parent, 0, 0, static_cast<uint16_t>(options.Size.Width),
      static_cast<uint16_t>(options.Size.Height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visualId_,
      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
  if (Reply<xcb_generic_error_t> err{xcb_request_check(conn_, cookie)}) return ErrParentGone;
  if (xcb_connection_has_error(conn_)) return ConnectionError(conn_);
  id_ = id;
  registered_ = true;

  if (!options.Title.empty()) {
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(options.Title.size()), options.Title.data());
  }
  // Written before the window is mapped, so an embedder that reads it on the map finds it there.
  const uint32_t info[] = {0, kXEmbedMapped};  // protocol version 0, mapped
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id_, atoms_.embedInfo, atoms_.embedInfo, 32, 2,
                      info);

  gc_ = xcb_generate_id(conn_);
  const uint32_t noExposures[] = {0};
  const auto gcCookie =
      xcb_create_gc_checked(conn_, gc_, id_, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
  if (Reply<xcb_generic_error_t> err{xcb_request_check(conn_, gcCookie)}) {
    // Close disconnects and clears conn_, so the destructor will not do it again. err is a
    // separate allocation and can still be read afterwards.
    Close();
    return RequestError(err.get());
  }
  width_ = options.Size.Width;
  height_ = options.Size.Height;
  xcb_map_window(conn_, id_);
  // The host may look at the window as soon as it gets control back: let the server have
  // handled the map by then.
  roundTrip(conn_);
  return {};
}

bool X11Window::Alive() {
  if (dead_ || !conn_) return false;
  Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, id_), nullptr));
  return attrs != nullptr;
}

Error X11Window::Present(const RgbaView& image) {
  if (dead_ || !conn_) return ErrParentGone;
  const int32_t stride = visual_.Stride(width_);
  const size_t bytes = static_cast<size_t>(stride) * height_;
  // The buffer outlives the call, because onExpose repaints from it. It is set up again only when
  // the byte count changes.
  if (frame_.size() != bytes) {
    frame_.assign(bytes, 0);
    frameOK_ = false;
  }
  if (Error err = visual_.Convert(image, width_, frame_, height_, 0, height_)) return err;
  frameOK_ = true;
  put(0, height_);
  xcb_flush(conn_);
  return {};
}

// Sends rows y0 to y1-1 of frame_ in bands sized to the request limit and leaves the flush to the
// caller. 600 rows at 81 per request take eight requests: seven full ones and a last one of 33.
void X11Window::put(int32_t y0, int32_t y1) {
  const int32_t stride = visual_.Stride(width_);
  const int32_t perRequest = RowsPerRequest(maxRows_, stride);
  for (int32_t y = y0; y < y1; y += perRequest) {
    const int32_t rows = std::min(perRequest, y1 - y);
    xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, id_, gc_, static_cast<uint16_t>(width_),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth_,
                  static_cast<uint32_t>(rows) * stride,
                  frame_.data() + static_cast<size_t>(y) * stride);
  }
}

Error X11Window::Resize(native::Size size) {
  if (dead_ || !conn_) return ErrParentGone;
  if (size.Width == width_ && size.Height == height_) return {};
  width_ = size.Width;
  height_ = size.Height;
  // frame_ still has the old size, and a repaint with the new width_ and height_ could read past
  // its end. Exposures therefore draw nothing until the next successful Present.
  frameOK_ = false;
  const uint32_t values[] = {static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
  xcb_configure_window(conn_, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(conn_);
  return {};
}

void X11Window::Close() {
  if (!conn_) return;
  // Once dead_ is set there is no window left to destroy, so only the connection is closed.
  if (!dead_) {
    xcb_destroy_window(conn_, id_);
    // Without this wait the host could still find the window among its children after Close
    // returned.
    roundTrip(conn_);
  }
  dead_ = true;
  registered_ = false;
  xcb_disconnect(conn_);
  conn_ = nullptr;
}

int X11Window::Pump(int limit) {
  if (!conn_) return 0;
  // Everything the server generated before this round trip is queued once it returns.
  roundTrip(conn_);
  int taken = 0;
  while (taken < limit) {
    Reply<xcb_generic_event_t> event(xcb_poll_for_event(conn_));
    if (!event) break;
    ++taken;
    // An error entry (response type 0) belongs to a request sent without waiting: dropped.
    if (event->response_type != 0) dispatch(event.get());
    // The handler may have closed the window, and then conn_ is null and must not be polled again.
    if (w_.Closed() || !conn_) return taken;
  }
  // Comes after the events, so an answer taken in this round wins over a deadline that has just
  // passed. It may call the handler, hence the second check.
  checkPasteTimeout();
  if (w_.Closed() || !conn_) return taken;
  // dead_ keeps this to one EventClosed, since a connection error stays for good.
  if (xcb_connection_has_error(conn_) && !dead_) {
    // The server dropped the connection (killed client, server gone): for the editor this is
    // its window destroyed.
    onGone(true);
    return taken;
  }
  xcb_flush(conn_);
  return taken;
}

void X11Window::dispatch(const xcb_generic_event_t* event) {
  // A ClientMessage (33) sent by an embedder arrives as 161, and 161 & 0x7F is 33 again.
  const uint8_t type = event->response_type & 0x7F;  // the top bit marks SendEvent
  switch (type) {
    case XCB_MOTION_NOTIFY:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
      onPointer(event, type);
      break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      onKey(*reinterpret_cast<const xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS);
      break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
      onFocus(*reinterpret_cast<const xcb_focus_in_event_t*>(event), type == XCB_FOCUS_IN);
      break;
    case XCB_EXPOSE:
      onExpose(*reinterpret_cast<const xcb_expose_event_t*>(event));
      break;
    case XCB_CLIENT_MESSAGE:
      onClientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event));
      break;
    case XCB_DESTROY_NOTIFY: {
      const auto& e = *reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      // event equals window when the report was selected on the window itself and not on its
      // parent.
      if (e.event == e.window && known(e.window)) onGone(true);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& e = *reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      // Unmapping leaves the window in existence, so it is reported as a loss of focus and not as
      // closed.
      if (e.event == e.window && known(e.window)) onGone(false);
      break;
    }
    case XCB_MAPPING_NOTIFY: {
      const auto& e = *reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
      if (e.request == XCB_MAPPING_MODIFIER || e.request == XCB_MAPPING_KEYBOARD) {
        (void)loadKeymap();  // a failed reload keeps what the load left
      }
      break;
    }
    case XCB_SELECTION_REQUEST:
      onSelectionRequest(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
      break;
    case XCB_SELECTION_NOTIFY:
      onSelectionNotify(*reinterpret_cast<const xcb_selection_notify_event_t*>(event));
      break;
    case XCB_SELECTION_CLEAR:
      onSelectionClear(*reinterpret_cast<const xcb_selection_clear_event_t*>(event));
      break;
    // ConfigureNotify ends here as well, so width_ and height_ follow Resize and not the server.
    default:
      break;
  }
}

void X11Window::onExpose(const xcb_expose_event_t& e) {
  // count is the number of exposures still to come. Of three with 2, 1 and 0 only the last acts,
  // and it repaints the whole window.
  if (!known(e.window) || e.count != 0) return;
  if (frameOK_) {
    put(0, height_);
    xcb_flush(conn_);
  }
  Event event;
  event.Kind = EventExpose;
  deliver(event);
}

void X11Window::onClientMessage(const xcb_client_message_event_t& e) {
  if (!known(e.window) || atoms_.embed == 0 || e.type != atoms_.embed || e.format != 32) return;
  Event event;
  // XEmbed puts a time stamp in word 0, the message code in word 1 and, for the embedded notice,
  // the embedder's window in word 3.
  switch (e.data.data32[1]) {
    case kXEmbedEmbeddedNotify:
      embedder_ = e.data.data32[3];
      return;
    case kXEmbedWindowDeactivate:
    case kXEmbedFocusOut:
      event.Kind = EventFocusOut;
      break;
    case kXEmbedFocusIn:
      if (input_ == 0) return;
      event.Kind = EventFocusIn;
      break;
    default:
      return;
  }
  deliver(event);
}

void X11Window::onGone(bool destroyed) {
  // Done before the handler is called, as is setting dead_: a handler that calls Present or Resize
  // after a destruction then gets ErrParentGone. The connection stays open until Close.
  resetKeyboard();
  Event event;
  if (destroyed) {
    dead_ = true;
    registered_ = false;
    event.Kind = EventClosed;
  } else {
    event.Kind = EventFocusOut;
  }
  deliver(event);
}

}  // namespace kestrel::native
