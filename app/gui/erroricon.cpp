/*
 * Finds the icon label inside a message box, works out its logical size and swaps in a pixmap
 * drawn for the box's own screen ratio.
 */
#include "erroricon.h"

#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QStyle>

namespace quorvane {

QPixmap ErrorIconPixmap(int size, qreal device_pixel_ratio) {
  const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-error"));
  if (!themed.isNull()) {
    return themed.pixmap(QSize(size, size), device_pixel_ratio);
  }
  const int pixels = qRound(size * device_pixel_ratio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = pixels;
  // Shapes are laid out on a 32-unit grid: at 64 pixels the pen is 2 wide and the ellipse spans 2
  // to 62, so the outline's outer edge stays inside the pixmap.
  painter.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), s / 32.0));
  painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
  painter.drawEllipse(QRectF(s / 32.0, s / 32.0, s * 30 / 32.0, s * 30 / 32.0));
  painter.setPen(QPen(Qt::white, s * 3.5 / 32.0, Qt::SolidLine, Qt::RoundCap));
  const qreal a = s * 10.5 / 32.0, b = s * 21.5 / 32.0;
  painter.drawLine(QPointF(a, a), QPointF(b, b));
  painter.drawLine(QPointF(b, a), QPointF(a, b));
  painter.end();
  // Set only after painting, since a painter opened on a pixmap with a ratio would scale these
  // device-pixel coordinates again.
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  return pixmap;
}

void UseSharpErrorIcon(QMessageBox& box) {
  auto* label =
      box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  if (label == nullptr) return;
  const QPixmap current = label->pixmap();
  // QPixmap::width() counts device pixels: 64 at ratio 2 gives 32.
  const int size = current.isNull()
                       ? box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize,
                                                  nullptr, &box)
                       : qRound(current.width() / current.devicePixelRatio());
  label->setPixmap(ErrorIconPixmap(size, box.devicePixelRatioF()));
}

}  // namespace quorvane
