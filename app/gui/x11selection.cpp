/*
 * Answers other programs' requests for UTF-8 selection text directly over xcb, ahead of Qt's own
 * handling. Text that fits in one piece is written to the requestor's property at once; longer
 * text is announced there as INCR and kept in transfers_. The requestor then sets the pace: each
 * time it deletes the property the next piece is written, until an empty one ends the transfer.
 * Each transfer holds its own QByteArray, so a clipboard change midway does not alter what is
 * being sent.
 */
#include "x11selection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimerEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorvane {
namespace {

// As long as Qt waits for a reader of its own pieces.
constexpr int kReaderTimeoutMs = 5000;

// A ChangeProperty request's fixed part, before its data.
constexpr qsizetype kChangePropertyHeaderBytes = 24;

// Waits for the server's reply, so each call costs a round trip. The 0 has the server create an
// atom that does not exist yet, so XCB_NONE means the request failed.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(
      connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

void SelectPropertyChanges(xcb_connection_t* connection, xcb_window_t window,
                           bool on) {
  // The server keeps a separate event mask per client, so this sets ours on the requestor's window
  // and leaves the requestor's own alone.
  const std::uint32_t mask =
      on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

std::unique_ptr<X11SelectionServer> X11SelectionServer::Install() {
  auto* x11 =
      qGuiApp == nullptr
          ? nullptr
          : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  std::unique_ptr<X11SelectionServer> server(
      new X11SelectionServer(x11->connection()));
  // motif_temporary_ may be missing: it then equals XCB_NONE, and requests that name no property
  // are left to Qt as well.
  if (server->clipboard_ == XCB_NONE || server->utf8_ == XCB_NONE ||
      server->incr_ == XCB_NONE) {
    return nullptr;
  }
  QCoreApplication::instance()->installNativeEventFilter(server.get());
  return server;
}

// With 65535 units the room is 65535 * 4 - 24 = 262116 bytes, just under kPieceBytes (262144), so
// the piece is 262116. With 0 units it is -24, raised to 1.
qsizetype X11SelectionServer::PieceBytes(std::uint32_t max_request_units) {
  const qsizetype room =
      qsizetype{max_request_units} * 4 - kChangePropertyHeaderBytes;
  // A broken connection answers 0; a piece of nothing would end the
  // transfer at once.
  return std::clamp<qsizetype>(room, 1, kPieceBytes);
}

X11SelectionServer::X11SelectionServer(xcb_connection_t* connection)
    : connection_(connection),
      piece_bytes_(PieceBytes(xcb_get_maximum_request_length(connection))),
      clipboard_(Intern(connection, "CLIPBOARD")),
      utf8_(Intern(connection, "UTF8_STRING")),
      incr_(Intern(connection, "INCR")),
      motif_temporary_(Intern(connection, "CLIP_TEMPORARY")) {}

X11SelectionServer::~X11SelectionServer() {
  if (auto* app = QCoreApplication::instance()) {
    app->removeNativeEventFilter(this);
  }
  // The iterator steps on before end() erases the element it pointed to.
  for (auto it = transfers_.begin(); it != transfers_.end();) end(it++);
}

bool X11SelectionServer::nativeEventFilter(const QByteArray& type,
                                           void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks events that came through SendEvent.
  switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
      return request(
          *static_cast<const xcb_selection_request_event_t*>(message));
    case XCB_PROPERTY_NOTIFY:
      return propertyChanged(
          *static_cast<const xcb_property_notify_event_t*>(message));
    default:
      return false;
  }
}

bool X11SelectionServer::request(const xcb_selection_request_event_t& req) {
  // Motif's clients read no pieces; Qt sends them the whole.
  if (req.target != utf8_ || req.property == motif_temporary_) return false;
  QClipboard::Mode mode;
  if (req.selection == clipboard_) {
    mode = QClipboard::Clipboard;
  } else if (req.selection == XCB_ATOM_PRIMARY) {
    mode = QClipboard::Selection;
  } else {
    return false;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool owned = mode == QClipboard::Clipboard ? clipboard->ownsClipboard()
                                                   : clipboard->ownsSelection();
  const QMimeData* data = owned ? clipboard->mimeData(mode) : nullptr;
  // As Qt: UTF8_STRING is offered only for text.
  if (data == nullptr || !data->hasFormat(QStringLiteral("text/plain"))) {
    return false;
  }
  // An obsolete client names no property: the target stands for it.
  const xcb_atom_t property =
      req.property == XCB_NONE ? req.target : req.property;
  const Key key{req.requestor, property};
  // A repeated request for the same property starts over. The old transfer ends first, which kills
  // its timer; the property events end() may switch off are selected again below if the new answer
  // needs pieces.
  if (auto old = transfers_.find(key); old != transfers_.end()) end(old);

  QByteArray bytes = data->data(QStringLiteral("text/plain"));
  if (bytes.size() <= piece_bytes_) {
    xcb_change_property(
        connection_, XCB_PROP_MODE_REPLACE, req.requestor, property, utf8_, 8,
        static_cast<std::uint32_t>(bytes.size()), bytes.constData());
  } else {
    // The reader deleting the INCR property asks for the first piece.
    SelectPropertyChanges(connection_, req.requestor, true);
    const auto size = static_cast<std::uint32_t>(
        std::min<qsizetype>(bytes.size(), UINT32_MAX));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, req.requestor,
                        property, incr_, 32, 1, &size);
    Transfer& transfer = transfers_[key];
    transfer.bytes = std::move(bytes);
    transfer.timer = startTimer(kReaderTimeoutMs);
  }
  // Sent only after the property is written, since the requestor reads the property once this
  // arrives.
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = req.time;
  notify.requestor = req.requestor;
  notify.selection = req.selection;
  notify.target = req.target;
  notify.property = property;
  // xcb_send_event sends 32 bytes, the size of every event on the wire.
  char wire[32] = {};
  static_assert(sizeof(notify) <= sizeof(wire));
  std::memcpy(wire, &notify, sizeof(notify));
  xcb_send_event(connection_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
  xcb_flush(connection_);
  return true;
}

bool X11SelectionServer::propertyChanged(
    const xcb_property_notify_event_t& event) {
  const auto it = transfers_.find(Key{event.window, event.atom});
  if (it == transfers_.end()) return false;
  // The reader took the last piece (deleted it): the next one.
  if (event.state == XCB_PROPERTY_DELETE) sendPiece(it->first, it->second);
  return true;
}

// Sends the next piece and moves `sent` past it. With pieces of 262144 bytes, a text of 600000
// goes out as 262144, 262144, 75712 and then 0 bytes.
void X11SelectionServer::sendPiece(const Key& key, Transfer& transfer) {
  const qsizetype size =
      std::min(piece_bytes_, transfer.bytes.size() - transfer.sent);
  // The last piece is empty: the reader then knows it has it all.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, key.first, key.second,
                      utf8_, 8, static_cast<std::uint32_t>(size),
                      transfer.bytes.constData() + transfer.sent);
  transfer.sent += size;
  if (size == 0) {
    // This destroys `transfer` and the key that `key` refers to, so neither may be used
    // afterwards.
    end(transfers_.find(key));
  } else {
    // Restarted for each piece, so the timeout limits the wait for one delete, not the whole
    // transfer.
    killTimer(transfer.timer);
    transfer.timer = startTimer(kReaderTimeoutMs);
  }
  xcb_flush(connection_);
}

void X11SelectionServer::end(std::map<Key, Transfer>::iterator transfer) {
  killTimer(transfer->second.timer);
  // Copied out first, because the key goes with the erased element.
  const xcb_window_t requestor = transfer->first.first;
  transfers_.erase(transfer);
  // The requestor's other transfers, if any, still wait for its deletes.
  const auto next = transfers_.lower_bound(Key{requestor, 0});
  if (next == transfers_.end() || next->first.first != requestor) {
    SelectPropertyChanges(connection_, requestor, false);
  }
}

void X11SelectionServer::timerEvent(QTimerEvent* event) {
  for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
    if (it->second.timer == event->timerId()) {
      // `it` is invalid after this, hence the return before the loop can advance it.
      end(it);
      xcb_flush(connection_);
      return;
    }
  }
}

}  // namespace quorvane
