// This program's X11 clipboard and primary selection text, served to other
// programs in pieces.
#ifndef QUORVANE_GUI_X11SELECTION_H
#define QUORVANE_GUI_X11SELECTION_H

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace quorvane {

// Qt answers another program's request for our text with one property of
// the whole text whenever it fits in one request (up to 16 MiB on most
// servers). The X server then takes, copies and hands over megabytes in one
// piece, which costs it and the reader several times what the same bytes
// cost in pieces (the ICCCM's INCR transfer, as other clipboard programs
// send them). This filter answers requests for UTF8_STRING itself, with the
// bytes Qt would send (the data's text/plain): in one property up to
// PieceBytes, in pieces of PieceBytes beyond. Other targets, Motif's
// requests (which read no pieces), and the selections we do not own stay
// with Qt. Unlike Qt it does not turn down a request dated before we took
// the selection: what it sends is what we hold when asked.
class X11SelectionServer : public QObject, public QAbstractNativeEventFilter {
 public:
  static constexpr qsizetype kPieceBytes = qsizetype{256} << 10;

  // The piece on a connection whose requests may be `max_request_units`
  // 4-byte units long (xcb_get_maximum_request_length): kPieceBytes, or less
  // where one ChangeProperty request of it would pass the limit, as without
  // BIG-REQUESTS (xcb closes a connection that sends a longer request).
  static qsizetype PieceBytes(std::uint32_t max_request_units);

  // Installed on the running QGuiApplication when it runs on X11; null
  // elsewhere. Uninstalled when destroyed.
  static std::unique_ptr<X11SelectionServer> Install();
  ~X11SelectionServer() override;

  bool nativeEventFilter(const QByteArray& type, void* message,
                         qintptr* result) override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Transfer {
    QByteArray bytes;
    qsizetype sent = 0;
    int timer = 0;  // ends a transfer whose reader stopped reading
  };
  using Key = std::pair<xcb_window_t, xcb_atom_t>;  // requestor, property

  explicit X11SelectionServer(xcb_connection_t* connection);
  bool request(const xcb_selection_request_event_t& request);
  bool propertyChanged(const xcb_property_notify_event_t& event);
  void sendPiece(const Key& key, Transfer& transfer);
  void end(std::map<Key, Transfer>::iterator transfer);

  xcb_connection_t* connection_;
  qsizetype piece_bytes_;
  xcb_atom_t clipboard_ = XCB_NONE;
  xcb_atom_t utf8_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
  xcb_atom_t motif_temporary_ = XCB_NONE;
  std::map<Key, Transfer> transfers_;
};

}  // namespace quorvane

#endif
