// Qt's stock text boxes where the window has its own: a QPlainTextEdit where
// the "Url" page's input is and a QLineEdit where the "Md5" page's string
// is, in the same font, in a 516 x 217 window titled "Stock peer". Tests run
// the same steps on it and on the window to tell a fault of ours from one of
// the desktop under test (an input method, a screen reader bus).
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont font(QStringLiteral("AR PL UMing CN"));
  font.setPixelSize(12);
  QApplication::setFont(font);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Stock peer"));
  window.setFixedSize(516, 217);
  auto* memo = new QPlainTextEdit(&window);
  memo->setObjectName(QStringLiteral("memo"));
  memo->setFrameShape(QFrame::NoFrame);
  memo->setGeometry(16, 49, 388, 59);
  auto* edit = new QLineEdit(&window);
  edit->setObjectName(QStringLiteral("edit"));
  edit->setFrame(false);
  edit->setGeometry(16, 160, 484, 16);
  window.show();
  memo->setFocus();
  return QApplication::exec();
}
