// Qt's stock memo where the window has its own: a QPlainTextEdit where the
// "Url" page's input is, set up as that input is (font, margin, tab stops:
// stock_box.h, as the box's own tests set theirs up), in a window of the
// same size titled "Stock peer".
// Tests run the same steps on it and on the window to tell a fault of ours
// from one of the desktop under test (an input method, a screen reader bus).
//
// The places are the window's own, read from a window laid out but never
// mapped, so they follow whatever font the machine gives it.
//   stock_peer           shows the peer
//   stock_peer --places  prints "NAME X Y WIDTH HEIGHT" in window pixels for
//                        the Url page's input ("memo") and output
//                        ("output"), and exits
//   stock_peer --output FILE
//                        shows, where the Url page's output is, a read-only
//                        memo set up as that output, holding FILE's text
//                        (UTF-8)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QRect>
#include <QWidget>

#include "frmcodeconvert.h"
#include "quorvane/codepage.h"
#include "stock_box.h"
#include "textview.h"

namespace {

struct Places {
  QRect memo, output, window;
};

// The widget `name` of `window`; the peer cannot stand in without it.
template <class Widget>
Widget* Find(QWidget& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QLatin1String(name));
  if (widget == nullptr) {
    std::fprintf(stderr, "stock_peer: the window has no '%s'\n", name);
    std::exit(1);
  }
  return widget;
}

void Print(const char* name, const QRect& r) {
  std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Places places;
  std::unique_ptr<QWidget> memo;
  {
    quorvane::Tfrmcodeconvert window(quorvane::AnsiCodePageFromEnvironment());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();  // lays the pages out
    const auto place = [&window](QWidget* widget) {
      return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    auto* input = Find<quorvane::TextView>(window, "memurlinput");
    places = {place(input), place(Find<QWidget>(window, "memurloutput")),
              window.rect()};
    if (argc > 1 && std::strcmp(argv[1], "--places") == 0) {
      Print("memo", places.memo);
      Print("output", places.output);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc > 2 && std::strcmp(argv[1], "--output") == 0) {
      QFile file(QString::fromLocal8Bit(argv[2]));
      if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "stock_peer: cannot read %s\n", argv[2]);
        return 1;
      }
      auto* output = Find<quorvane::TextView>(window, "memurloutput");
      memo = quorvane::MakeStockBox(
          *output, QString::fromUtf8(file.readAll()), 0, 0);
      places.memo = places.output;
    } else {
      memo = quorvane::MakeStockBox(*input, QString(), 0, 0);
    }
  }

  QApplication::setFont(quorvane::Tfrmcodeconvert::WindowFont());
  QWidget window;
  window.setWindowTitle(QStringLiteral("Stock peer"));
  window.setFixedSize(places.window.size());
  memo->setParent(&window);
  memo->setObjectName(QStringLiteral("memo"));
  memo->setGeometry(places.memo);
  QWidget* shown = memo.release();  // the window owns it now
  window.show();
  shown->setFocus();
  return QApplication::exec();
}
