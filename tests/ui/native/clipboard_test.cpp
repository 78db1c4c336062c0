// CLIPBOARD copy and paste against another application on its own connection.
#include <xcb/xcb.h>

#include "fixture.h"
#include "ui/native/x11_window.h"

namespace kestrel::native {
namespace {

using namespace std::chrono_literals;
using Offer = x11::ClipboardPeer::Offer;

// Fixture with a second clipboard client beside the window under test. The peer has its own
// connection but shares the test's thread, so our window answers it only while something pumps.
class ClipboardTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the peer and
    // the window would still be created.
    if (IsSkipped()) return;
    peer = std::make_unique<x11::ClipboardPeer>();
    Open();
  }
  void TearDown() override {
    peer.reset();
    NativeWindowTest::TearDown();
  }

  // Pastes into our window and waits for the answer.
  const Event* Paste(std::chrono::milliseconds timeout = x11::kWait) {
    // Old events go first, so that Last cannot pick up the answer to an earlier paste.
    events.clear();
    win->RequestClipboardText();
    // Null means no clipboard event came in time. A paste that failed is still an event, with Ok
    // false, and callers check the two cases separately.
    if (!PumpFor(EventClipboard, timeout)) return nullptr;
    return Last(EventClipboard);
  }

  // Asks the server rather than our window who holds the selection. 0 stands for no owner and also
  // for a failed query.
  xcb_window_t Owner() {
    const xcb_atom_t clipboard = host->Atom("CLIPBOARD");
    x11::XReply<xcb_get_selection_owner_reply_t> r(xcb_get_selection_owner_reply(
        host->conn(), xcb_get_selection_owner(host->conn(), clipboard), nullptr));
    return r ? r->owner : 0;
  }

  std::unique_ptr<x11::ClipboardPeer> peer;
};

TEST_F(ClipboardTest, CopiedTextIsServedPerTarget) {
  const std::string text = "Gain \xC3\xBC \xC3\x9F \xE2\x82\xAC";  // u-umlaut, sharp s, euro
  ASSERT_TRUE(win->SetClipboardText(text).ok());
  EXPECT_EQ(Owner(), id);
  // Run by the peer while it waits, since our window must handle the request before there is
  // anything to receive.
  const auto pump = [&] { win->Pump(256); };

  const auto utf8 = peer->Paste("UTF8_STRING", pump);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(utf8->type, host->Atom("UTF8_STRING"));
  EXPECT_EQ(utf8->format, 8);
  EXPECT_EQ(utf8->bytes, text);

  const auto latin1 = peer->Paste("STRING", pump);
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ(latin1->type, XCB_ATOM_STRING);
  // The first two letters are U+00FC and U+00DF and fit Latin-1 as single bytes; the euro sign,
  // U+20AC, does not and becomes a question mark.
  EXPECT_EQ(latin1->bytes, "Gain \xFC \xDF ?");

  const auto targets = peer->Paste("TARGETS", pump);
  ASSERT_TRUE(targets.has_value());
  EXPECT_EQ(targets->type, XCB_ATOM_ATOM);
  // Three atoms of four bytes each.
  ASSERT_EQ(targets->bytes.size(), 12u);
  const auto* atoms = reinterpret_cast<const uint32_t*>(targets->bytes.data());
  EXPECT_EQ(atoms[0], host->Atom("TARGETS"));
  EXPECT_EQ(atoms[1], host->Atom("UTF8_STRING"));
  EXPECT_EQ(atoms[2], XCB_ATOM_STRING);

  EXPECT_FALSE(peer->Paste("image/png", pump).has_value());  // refused

  // Another application takes the clipboard: nothing is offered any more.
  ASSERT_TRUE(peer->Own(Offer::Both, "theirs"));
  // Lets our window process the loss of the selection before it pastes.
  win->Pump(256);
  const Event* own = Paste();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->Ok);
  EXPECT_EQ(own->Text, "theirs");
}

TEST_F(ClipboardTest, LosingTheSelectionStopsTheOffer) {
  ASSERT_TRUE(win->SetClipboardText("mine").ok());
  ASSERT_TRUE(peer->Own(Offer::Both, "theirs"));
  // A client that still takes us for the owner asks us directly: refused.
  x11::WindowOptions options;
  options.map = false;
  const xcb_window_t requestor = host->CreateWindow(options);
  // Built by hand because the server would route a normal conversion request to the new owner, the
  // peer.
  xcb_selection_request_event_t r{};
  r.response_type = XCB_SELECTION_REQUEST;
  r.owner = id;
  r.requestor = requestor;
  r.selection = host->Atom("CLIPBOARD");
  r.target = host->Atom("UTF8_STRING");
  r.property = host->Atom("STALE");
  // With an empty event mask the server delivers the event to the client that created the window,
  // here ours.
  xcb_send_event(host->conn(), 0, id, 0, reinterpret_cast<const char*>(&r));
  host->Sync();
  std::optional<uint32_t> property;
  // Each round pumps our window and then looks briefly for the reply, because both ends run on
  // this thread.
  ASSERT_TRUE(x11::WaitUntil([&] {
    win->Pump(256);
    auto e = host->WaitEvent(
        [](const xcb_generic_event_t& e) {
          // Events sent by another client carry the top bit in their type, so a selection notify,
          // 31, arrives as 159 and must be masked before comparing.
          return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY;
        },
        1ms);
    if (e) property = reinterpret_cast<const xcb_selection_notify_event_t*>(e.get())->property;
    return property.has_value();
  }));
  // A property of None is how a selection owner refuses. The optional keeps that zero apart from
  // no reply at all.
  EXPECT_EQ(*property, 0u);
  host->Destroy(requestor);
}

TEST_F(ClipboardTest, InvalidUTF8BecomesQuestionMarksAsString) {
  // The literal is split because b is a hex digit and would be read as part of the escape. 0xFF is
  // never valid in UTF-8, and 0xC3 lacks its second byte; each gives one question mark.
  ASSERT_TRUE(win->SetClipboardText("a\xFF"
                                    "b\xC3")
                  .ok());
  const auto latin1 = peer->Paste("STRING", [&] { win->Pump(256); });
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ(latin1->bytes, "a?b?");
}

TEST_F(ClipboardTest, CopyRefusesEmptyAndOverlongText) {
  // The peer owns the clipboard first, so a refused copy can be shown to leave ownership alone.
  ASSERT_TRUE(peer->Own(Offer::Both, "kept"));
  const std::string tooLong(65537, 'x');
  for (std::string_view text : {std::string_view(), std::string_view(tooLong)}) {
    const Error err = win->SetClipboardText(text);
    EXPECT_EQ(err.Message(), "native: clipboard text empty or too long") << text.size();
    EXPECT_EQ(Owner(), peer->window());
  }
  // Exactly 65536 bytes is still accepted, one less than the refused length.
  EXPECT_TRUE(win->SetClipboardText(std::string(65536, 'x')).ok());
  EXPECT_EQ(Owner(), id);
}

TEST_F(ClipboardTest, PasteOurOwnCopy) {
  ASSERT_TRUE(win->SetClipboardText("round trip").ok());
  const Event* e = Paste();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Ok);
  EXPECT_EQ(e->Text, "round trip");
}

TEST_F(ClipboardTest, PasteFromOwners) {
  struct Case {
    const char* name;
    Offer offer;
    std::string bytes;
    bool ok;
    std::string text;
    // Targets the peer was asked for, in order. STRING follows only when UTF8_STRING was not
    // served; text that is too long does not trigger a second try.
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"UTF8_STRING owner",
       Offer::Both,
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       true,
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       {"UTF8_STRING"}},
      {"STRING-only owner: Latin-1 turned into UTF-8",
       Offer::StringOnly,
       "Gr\xFC\xDF"
       "e",
       true,
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       {"UTF8_STRING", "STRING"}},
      {"largest text",
       Offer::Both,
       std::string(65536, 'y'),
       true,
       std::string(65536, 'y'),
       {"UTF8_STRING"}},
      {"text too long: refused, not cut",
       Offer::Both,
       std::string(65537, 'y'),
       false,
       "",
       {"UTF8_STRING"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh peer per case starts with an empty request list.
    peer = std::make_unique<x11::ClipboardPeer>();
    ASSERT_TRUE(peer->Own(c.offer, c.bytes));
    const Event* e = Paste();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Ok, c.ok);
    EXPECT_EQ(e->Text, c.text);
    EXPECT_EQ(peer->Requests(), c.asked);
    // The paste window is gone again.
    EXPECT_EQ(x11::TreeBelow(id), std::vector<xcb_window_t>{});
  }
}

TEST_F(ClipboardTest, PasteWithoutOwnerFails) {
  xcb_set_selection_owner(host->conn(), XCB_NONE, host->Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  // The window uses another connection, so the server must have handled the release before the
  // paste starts.
  host->Sync();
  const Event* e = Paste();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->Ok);
  EXPECT_EQ(e->Text, "");
}

TEST_F(ClipboardTest, PasteThatIsNeverAnsweredTimesOut) {
  ASSERT_TRUE(peer->Own(Offer::Silent, "never"));
  const auto started = std::chrono::steady_clock::now();
  // Waits past the window's own timeout, so a null here means that the failure was never reported.
  const Event* e = Paste(kPasteTimeout + 3s);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->Ok);
  EXPECT_GE(std::chrono::steady_clock::now() - started, kPasteTimeout);
  EXPECT_EQ(x11::TreeBelow(id), std::vector<xcb_window_t>{});
}

TEST_F(ClipboardTest, NewPasteReplacesARunningOne) {
  ASSERT_TRUE(peer->Own(Offer::Both, "once"));
  events.clear();
  // Called directly, since the Paste helper would wait for the first answer.
  win->RequestClipboardText();
  win->RequestClipboardText();  // before the first answer arrived
  ASSERT_TRUE(PumpFor(EventClipboard));
  // The answer to the abandoned paste is dropped: one event only.
  host->SendExpose(id, 0);
  // The expose is sent after the first answer, giving the pump a later event to reach, so a second
  // clipboard event would have a chance to show up in the count.
  ASSERT_TRUE(PumpFor(EventExpose));
  EXPECT_EQ(Count(EventClipboard), 1);
  EXPECT_TRUE(Last(EventClipboard)->Ok);
  EXPECT_EQ(Last(EventClipboard)->Text, "once");
  // The abandoned paste must have cleaned up its window as well.
  EXPECT_EQ(x11::TreeBelow(id), std::vector<xcb_window_t>{});
}

}  // namespace
}  // namespace kestrel::native
