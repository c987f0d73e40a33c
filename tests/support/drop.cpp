/*
 * Turns raw path bytes into URIs, joins them into a QMimeData, and plays one drag over a widget
 * with it, as an enter, a move and a drop. The events hold only a pointer to the data, so it must
 * outlive the call.
 */
#include "drop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <string_view>

namespace quorvane {

QByteArray FileUri(const QByteArray& path) {
  static constexpr std::string_view kAsIs = "-._~!'()*/&=:@+$,";
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray uri = "file://";
  for (const char c : path) {
    // Unsigned, so that a byte from 0x80 up gives table indexes of 0 to 15, not negative ones:
    // 0xE4 becomes "%E4".
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
        (b >= '0' && b <= '9') || kAsIs.find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 0xF];
    }
  }
  return uri;
}

std::unique_ptr<QMimeData> UriList(const QList<QByteArray>& uris) {
  auto data = std::make_unique<QMimeData>();
  QByteArray list;
  for (const QByteArray& uri : uris) list += uri + "\r\n";
  data->setData(QStringLiteral("text/uri-list"), list);
  return data;
}

DropOutcome SendDrop(QWidget* target, const QMimeData& data,
                     Qt::DropActions offered,
                     Qt::KeyboardModifiers modifiers) {
  // A text box takes drags through its viewport, the widget under the mouse.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
    target = area->viewport();
  }
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
  // Cleared first, so that accepted afterwards means a handler said so.
  enter.setAccepted(false);
  QApplication::sendEvent(target, &enter);
  // The move's own answer is not kept: the drop follows either way.
  if (enter.isAccepted()) {
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
  }
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, modifiers);
  drop.setAccepted(false);
  QApplication::sendEvent(target, &drop);
  // Read after delivery, so an action set by the handler shows here.
  return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

bool DropUris(QWidget* target, const QList<QByteArray>& uris) {
  // The temporary data lives until the full expression ends, after the drop is delivered.
  return SendDrop(target, *UriList(uris), Qt::CopyAction | Qt::MoveAction)
      .dropped;
}

}  // namespace quorvane
