// Qt's stock memo where the window has its own: a QPlainTextEdit where the
// "Url" page's input is, in the window's font, in a window of the same size
// titled "Stock peer".
// Tests run the same steps on it and on the window to tell a fault of ours
// from one of the desktop under test (an input method, a screen reader bus).
//
// The places are the window's own, read from a window laid out but never
// mapped, so they follow whatever font the machine gives it.
//   stock_peer           shows the peer
//   stock_peer --places  prints "NAME X Y WIDTH HEIGHT" in window pixels for
//                        the Url page's input ("memo") and output
//                        ("output"), and exits
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QPlainTextEdit>
#include <QRect>
#include <QWidget>

#include "frmcodeconvert.h"
#include "quorvane/codepage.h"

namespace {

struct Places {
  QRect memo, output, window;
};

Places WindowPlaces() {
  quorvane::Tfrmcodeconvert window(quorvane::AnsiCodePageFromEnvironment());
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();  // lays the pages out
  const auto place = [&window](const char* name) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    if (widget == nullptr) {
      std::fprintf(stderr, "stock_peer: the window has no '%s'\n", name);
      std::exit(1);
    }
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
  };
  return {place("memurlinput"), place("memurloutput"), window.rect()};
}

void Print(const char* name, const QRect& r) {
  std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Places places = WindowPlaces();
  if (argc > 1 && std::strcmp(argv[1], "--places") == 0) {
    Print("memo", places.memo);
    Print("output", places.output);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  QApplication::setFont(quorvane::Tfrmcodeconvert::WindowFont());
  QWidget window;
  window.setWindowTitle(QStringLiteral("Stock peer"));
  window.setFixedSize(places.window.size());
  auto* memo = new QPlainTextEdit(&window);
  memo->setObjectName(QStringLiteral("memo"));
  memo->setFrameShape(QFrame::NoFrame);
  memo->setGeometry(places.memo);
  window.show();
  memo->setFocus();
  return QApplication::exec();
}
