// One case of the window benchmark: a fresh window, the page's encoding mode,
// an input pasted with Ctrl+V, then keystrokes at the end of the input. Each
// figure is the time until the whole window has been painted again.
//   window_bench PAGE SIZE SHAPE
// PAGE: url | base64 | escape | md5; SIZE in UTF-16 units; SHAPE: single (one
// line of words) or multi (76-character lines, CR LF). Prints, as each
// figure is known (so a caller that stops a slow case keeps the earlier
// ones):
//   paste <ms> <painted>   the paste, conversion and paint
//   rss <KiB>              growth of the peak resident size over the paste
//   key <ms> <painted>     median of the keystrokes at the end of the input
// <painted> is 1 when the output control was really painted.
#include <sys/resource.h>

#include <QClipboard>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application.h"
#include "controls.h"
#include "frmcodeconvert.h"

using namespace quorvane;
using Clock = std::chrono::steady_clock;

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

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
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

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Lets the window handle what the change left queued and paints it at once.
void Settle(QWidget* window) {
  QCoreApplication::processEvents();
  window->repaint();
  QCoreApplication::processEvents();
}

int Usage() {
  std::fputs(
      "usage: window_bench url|base64|escape|md5 SIZE "
      "single|multi\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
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

  qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  SetErrorReporter([](const QString& text) {
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  });

  Tfrmcodeconvert window(936);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(page->index);
  if (page->mode != nullptr) {
    window.findChild<RadioGroup*>(QLatin1String(page->mode))->setItemIndex(0);
  }
  QWidget* input = window.findChild<QWidget*>(QLatin1String(page->input));
  QWidget* output = window.findChild<QWidget*>(QLatin1String(page->output));

  Settle(&window);
  PaintCounter painted(output);

  const QString text = MakeInput(size, multi);
  QGuiApplication::clipboard()->setText(text);
  input->setFocus();
  Settle(&window);

  const long rss_before = PeakRssKib();
  int paints = painted.count;
  const Clock::time_point start = Clock::now();
  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  Settle(&window);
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
    QTest::keyClick(input, Qt::Key_X);
    Settle(&window);
    keys.push_back(Ms(Clock::now() - key_start));
    spent += keys.back();
    all_painted = all_painted && painted.count > paints;
  }
  std::sort(keys.begin(), keys.end());
  std::printf("key %.1f %d\n", keys[keys.size() / 2], all_painted ? 1 : 0);
  return 0;
}
