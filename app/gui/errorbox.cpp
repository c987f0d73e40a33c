#include "errorbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSpacerItem>

#include "application.h"

namespace quorvane {
namespace {

// Room beside the caption for a title bar's icon, close button and margins.
constexpr int kTitleBarRoom = 128;

enum class BoxKey { kOther, kClose, kCloseAndPass };

// What a key pressed in the box does.
BoxKey Classify(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return BoxKey::kClose;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return BoxKey::kCloseAndPass;
    default:
      break;
  }
  // Shortcuts (Ctrl+C copies the box's text) stay the box's.
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
    return BoxKey::kOther;
  }
  const QString text = key.text();
  return !text.isEmpty() && text.front().isPrint() ? BoxKey::kCloseAndPass
                                                   : BoxKey::kOther;
}

}  // namespace

ErrorBox::ErrorBox(const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, QString::fromLatin1(kAppTitle), text,
                  QMessageBox::Ok, parent) {
  setObjectName(QStringLiteral("errorbox"));
  setModal(true);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  // Without a parent the box would open behind the stay-on-top window.
  if (parent == nullptr) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  // The box sizes itself to its layout: a spacer across it keeps the
  // caption whole.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addItem(new QSpacerItem(captionWidth(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);
}

int ErrorBox::captionWidth() const {
  QFont title = font();
  title.setBold(true);
  if (title.pixelSize() > 0) {
    title.setPixelSize(title.pixelSize() * 2);
  } else {
    title.setPointSizeF(title.pointSizeF() * 2);
  }
  return QFontMetrics(title).horizontalAdvance(windowTitle()) + kTitleBarRoom;
}

bool ErrorBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QMessageBox::eventFilter(watched, event);
  }
  const auto& key = static_cast<const QKeyEvent&>(*event);
  const BoxKey action = Classify(key);
  if (action == BoxKey::kOther) return QMessageBox::eventFilter(watched, event);

  // The failing input may be on a page turned away from meanwhile: then
  // the keys go where the window's focus is.
  QPointer<QWidget> input = input_;
  if (input && !input->isVisible()) input = input->window()->focusWidget();
  accept();
  if (!input) return true;
  input->window()->activateWindow();
  input->setFocus(Qt::OtherFocusReason);
  if (action == BoxKey::kCloseAndPass) {
    QKeyEvent again(key.type(), key.key(), key.modifiers(), key.text(),
                    key.isAutoRepeat(), key.count());
    QApplication::sendEvent(input, &again);
  }
  return true;
}

}  // namespace quorvane
