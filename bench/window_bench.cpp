// One case of the window benchmark: a fresh window, the page's encoding mode,
// an input pasted with Ctrl+V, then keystrokes at the end of the input. Each
// figure is the time until the whole window has been painted again.
//   window_bench [--peer] [--x11] [--codepage CP] PAGE SIZE SHAPE
// PAGE: url | base64 | escape | md5; SIZE in UTF-16 units; SHAPE: single (one
// line of words) or multi (76-character lines, CR LF). Prints, as each
// figure is known (so a caller that stops a slow case keeps the earlier
// ones):
//   paste <ms> <painted>   the paste, conversion and paint
//   rss <KiB>              growth of the peak resident size over the paste
//   key <ms> <painted>     median of the keystrokes at the end of the input
// <painted> is 1 when the output control was really painted.
// --peer measures the peer instead: the same page built from Qt's own text
// boxes as the window had them before (QPlainTextEdit memos, a QLineEdit),
// converting with the same page function on every change.
// --x11 runs on the X server in DISPLAY instead of offscreen, so that an
// accessibility bus and its listeners take part (a11y_bench.sh).
// --codepage CP: the window's ANSI code page (936 when not given).
#include <sys/resource.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "application.h"
#include "base64page.h"
#include "bench_support.h"
#include "controls.h"
#include "escapepage.h"
#include "frmcodeconvert.h"
#include "md5page.h"
#include "urlpage.h"

using namespace quorvane;
using namespace quorvane::bench;

namespace {

struct Page {
  const char* name;
  int index;           // tab index
  const char* input;   // objectName
  const char* output;  // objectName
  const char* mode;    // mode group set to item 0 (encoding), or nullptr
};

constexpr Page kPages[] = {
    {"url", 0, "memurlinput", "memurloutput", "rburlmode"},
    {"md5", 1, "edtmd5string", "edtmd5text", nullptr},
    {"base64", 2, "membase64input", "membase64output", "rbbase64mode"},
    {"escape", 3, "memescapeinput", "memescapeoutput", "rbescapemode"},
};

// Words of mixed length with some CJK, as typed text; `multi` breaks it into
// lines of 76 units with CR LF.
QString MakeInput(qsizetype size, bool multi) {
  static const char16_t* const kWords[] = {
      u"the ",   u"quick ",    u"brown ",     u"fox, ",
      u"jumps ", u"over-the ", u"lazy_dog. ", u"https://example.org/a?b=c&d=e ",
      u"中文 ",  u"100% "};
  QString text;
  text.reserve(size);
  unsigned i = 0;
  qsizetype column = 0;
  while (text.size() < size) {
    if (multi && column >= 76) {
      text += u"\r\n";
      column = 0;
      continue;
    }
    const QString word = QString::fromUtf16(kWords[i]);
    i = (i * 7 + 3) % 10;
    const qsizetype room = multi ? 76 - column : size;
    const QString piece = word.left(room);
    text += piece;
    column += piece.size();
  }
  text.truncate(size);
  return text;
}

// Counts paint events of a widget and its children.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
      child->installEventFilter(this);
    }
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Lets the window handle what the change left queued and paints it at once.
void Settle(QWidget* window) {
  QCoreApplication::processEvents();
  window->repaint();
  QCoreApplication::processEvents();
}

// How many units the text box `input` holds, whichever kind it is.
qsizetype InputSize(QWidget* input) {
  if (auto* view = qobject_cast<TextView*>(input)) {
    return static_cast<qsizetype>(view->readView().size());
  }
  if (auto* memo = qobject_cast<QPlainTextEdit*>(input)) {
    return memo->document()->characterCount();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(input)) return edit->text().size();
  return -1;
}

// Presses a key in `input` and settles the window once the key has changed
// its text. With a screen reader listening, Qt's accessibility bridge hands
// each key to the reader first and delivers it only when the reply comes, so
// the edit happens later than the press; a figure that stopped at the press
// would time nothing.
void PressAndSettle(QWidget* window, QWidget* input, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = {}) {
  const qsizetype before = InputSize(input);
  QTest::keyClick(input, key, modifiers);
  QElapsedTimer waited;
  waited.start();
  while (InputSize(input) == before && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  Settle(window);
}

int Usage() {
  std::fputs(
      "usage: window_bench [--peer] [--x11] [--codepage CP] "
      "url|base64|escape|md5 SIZE single|multi\n",
      stderr);
  return 2;
}

// The page's conversion in its encoding mode, as the window runs it.
Text Convert(const Page& page, std::u16string_view input, CodePage cp) {
  const std::string_view name = page.name;
  if (name == "url") {
    return ConvertUrlPage(input, UrlMode::Encode, UrlCharset::Utf8, cp);
  }
  if (name == "base64") return ConvertBase64Page(input, Base64Mode::Encode, cp);
  if (name == "escape") return ConvertEscapePage(input, EscapeMode::Escape);
  return ConvertMd5Page(input, cp);
}

// A text box as the memos were made before: borderless QPlainTextEdit
// without scroll bars, wrapping at its width.
QPlainTextEdit* PeerMemo(QWidget* parent, int y) {
  auto* box = new QGroupBox(parent);
  box->setGeometry(9, y, 398, 81);
  auto* memo = new QPlainTextEdit(box);
  memo->setGeometry(5, 17, 388, 59);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo->setTabChangesFocus(true);
  memo->document()->setDocumentMargin(2);
  return memo;
}

QLineEdit* PeerEdit(QWidget* parent, int y) {
  auto* box = new QGroupBox(parent);
  box->setGeometry(9, y, 488, 32);
  auto* edit = new QLineEdit(box);
  edit->setGeometry(2, 14, 484, 16);
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignCenter);
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

// The peer page in `window`; sets the input and output controls.
void BuildPeer(const Page& page, CodePage cp, QWidget* window, QWidget** input,
               QWidget** output) {
  if (std::string_view(page.name) == "md5") {
    QLineEdit* in = PeerEdit(window, 8);
    QLineEdit* out = PeerEdit(window, 47);
    out->setReadOnly(true);
    QObject::connect(in, &QLineEdit::textChanged, out, [&page, cp, in, out] {
      out->setText(ToQString(Convert(page, ToText(in->text()), cp)));
    });
    *input = in;
    *output = out;
    return;
  }
  QPlainTextEdit* in = PeerMemo(window, 8);
  QPlainTextEdit* out = PeerMemo(window, 99);
  out->setReadOnly(true);
  QObject::connect(in, &QPlainTextEdit::textChanged, out, [&page, cp, in, out] {
    QString text = in->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    const Text result = Convert(page, ToText(text), cp);
    out->setPlainText(ToQString(result).replace(QStringLiteral("\r\n"),
                                                QStringLiteral("\n")));
  });
  *input = in;
  *output = out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool peer = false;
  bool x11 = false;
  CodePage cp = 936;
  while (!args.empty() && (args[0] == "--peer" || args[0] == "--x11" ||
                           args[0] == "--codepage")) {
    if (args[0] == "--codepage") {
      if (args.size() < 2) return Usage();
      cp = static_cast<CodePage>(std::strtoul(args[1].c_str(), nullptr, 10));
      args.erase(args.begin());
    } else {
      (args[0] == "--peer" ? peer : x11) = true;
    }
    args.erase(args.begin());
  }
  if (!IsSupportedCodePage(cp)) return Usage();
  if (args.size() != 3) return Usage();
  const Page* page = nullptr;
  for (const Page& p : kPages) {
    if (args[0] == p.name) page = &p;
  }
  const qsizetype size = std::atoll(args[1].c_str());
  if (page == nullptr || size <= 0 ||
      (args[2] != "single" && args[2] != "multi")) {
    return Usage();
  }
  const bool multi = args[2] == "multi";

  qputenv("QT_QPA_PLATFORM", x11 ? "xcb" : "offscreen");
  Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  SetErrorReporter([](const QString& text) {
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  });

  Tfrmcodeconvert main_window(cp);
  QWidget peer_window;
  QWidget* input = nullptr;
  QWidget* output = nullptr;
  if (peer) {
    peer_window.setFont(main_window.font());
    peer_window.setFixedSize(main_window.size());
    BuildPeer(*page, cp, &peer_window, &input, &output);
  } else {
    main_window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentIndex(page->index);
    if (page->mode != nullptr) {
      main_window.findChild<RadioGroup*>(QLatin1String(page->mode))
          ->setItemIndex(0);
    }
    input = main_window.findChild<QWidget*>(QLatin1String(page->input));
    output = main_window.findChild<QWidget*>(QLatin1String(page->output));
  }
  QWidget& window = peer ? peer_window : static_cast<QWidget&>(main_window);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  Settle(&window);
  PaintCounter painted(output);

  const QString text = MakeInput(size, multi);
  QGuiApplication::clipboard()->setText(text);
  input->setFocus();
  Settle(&window);

  const long rss_before = PeakRssKib();
  int paints = painted.count;
  const Clock::time_point start = Clock::now();
  PressAndSettle(&window, input, Qt::Key_V, Qt::ControlModifier);
  const double paste_ms = Ms(Clock::now() - start);
  std::printf("paste %.1f %d\n", paste_ms, painted.count > paints ? 1 : 0);
  std::printf("rss %ld\n", PeakRssKib() - rss_before);
  std::fflush(stdout);

  // Up to five keystrokes, fewer when one is slow; the median counts.
  std::vector<double> keys;
  bool all_painted = true;
  double spent = 0;
  while (keys.size() < 5 && (keys.empty() || spent < 2000)) {
    paints = painted.count;
    const Clock::time_point key_start = Clock::now();
    PressAndSettle(&window, input, Qt::Key_X);
    keys.push_back(Ms(Clock::now() - key_start));
    spent += keys.back();
    all_painted = all_painted && painted.count > paints;
  }
  std::printf("key %.1f %d\n", Median(keys), all_painted ? 1 : 0);
  return 0;
}
