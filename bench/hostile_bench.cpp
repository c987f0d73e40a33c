// Hostile input at the window, measured (offscreen). Each case runs in a
// process of its own, so its peak memory is its own; each is paired in the
// same run with a peer doing the same work:
//   paste   a 50 MiB paste into each page's input, and a 20 MiB unescape
//           input that fails at its last form: time until the window has
//           converted and painted, and the growth of the peak resident size
//           over the paste, against the input's UTF-8 size (target: below
//           10x). Peer: quorvane-cli converting the same bytes.
//   md5     a dropped 1 MiB and a 5 GiB sparse file: time to the line and
//           peak growth (target: flat). Peer: md5sum on the same file.
//   close   the window closed while a 64 GiB sparse file is hashed: from the
//           close to the end of the event loop, of the window (the worker
//           joined) and of the process. Peer: the same window closed with
//           nothing being hashed.
//   drop    a drag of 10,000 files onto the list: each drag move and the
//           drop. Peer: the same drag of one file.
//
// Usage: hostile_bench [--cli PATH] [--dir DIR] [--rounds N] [CASE...]
//   (cmake --build <dir> --target bench-hostile runs it)
// CASE is paste, md5, close or drop; all by default. DIR holds the inputs
// (default: a fresh directory under $TMPDIR or /tmp, removed at the end).
// Times are medians of N rounds (default 3); memory is the largest.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "application.h"
#include "base64page.h"
#include "bench_support.h"
#include "constants.h"
#include "controls.h"
#include "drop.h"
#include "escapepage.h"
#include "files.h"
#include "frmcodeconvert.h"
#include "md5page.h"
#include "quorvane/utf8.h"
#include "textview.h"
#include "urlpage.h"

extern char** environ;

using namespace quorvane;
using namespace quorvane::bench;

namespace {

constexpr int kMd5Page = 1;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// --- The children: one case each, printing its figures ----------------------

// The controls of a page that converts.
struct Page {
  int tab;
  const char* input;
  const char* output;
  const char* mode_group;  // nullptr: no mode
};
constexpr Page kUrl{0, "memurlinput", "memurloutput", "rburlmode"};
constexpr Page kMd5{1, "edtmd5string", "edtmd5text", nullptr};
constexpr Page kBase64{2, "membase64input", "membase64output", "rbbase64mode"};
constexpr Page kEscape{3, "memescapeinput", "memescapeoutput", "rbescapemode"};

enum class Input {
  kWords,         // text as typed: words, CJK, an emoji, CR LF lines
  kEncodedWords,  // the page's own encoding of kWords
  kSigns,         // signs every encoding turns into "%xx", CR LF lines
  kFailingForms,  // valid forms of every kind, a malformed one last
};

struct PasteCase {
  const char* name;
  const Page* page;
  int mode_item;
  Input input;
  std::size_t size;  // of the input in UTF-8
  const char* cli;   // the peer's arguments
};

const std::vector<PasteCase>& PasteCases() {
  static const std::vector<PasteCase> cases = {
      {"Url EnCode", &kUrl, 0, Input::kWords, 50 * kMiB, "url-encode"},
      {"Url EnCode, signs", &kUrl, 0, Input::kSigns, 50 * kMiB, "url-encode"},
      {"Url DeCode", &kUrl, 1, Input::kEncodedWords, 50 * kMiB, "url-decode"},
      {"Md5", &kMd5, 0, Input::kWords, 50 * kMiB, "md5 --codepage 936"},
      {"Base64 encode", &kBase64, 0, Input::kWords, 50 * kMiB,
       "base64-encode --codepage 936"},
      {"Base64 decode", &kBase64, 1, Input::kEncodedWords, 50 * kMiB,
       "base64-decode --codepage 936"},
      {"Escape", &kEscape, 0, Input::kWords, 50 * kMiB, "escape"},
      {"Escape, signs", &kEscape, 0, Input::kSigns, 50 * kMiB, "escape"},
      {"UnEscape", &kEscape, 1, Input::kEncodedWords, 50 * kMiB, "unescape"},
      {"UnEscape, fails last", &kEscape, 1, Input::kFailingForms, 20 * kMiB,
       "unescape"},
  };
  return cases;
}

// Lets the window handle what is queued and paints it at once.
void Settle(QWidget* window) {
  QCoreApplication::processEvents();
  window->repaint();
  QCoreApplication::processEvents();
}

// A fresh window with page `tab` in front, shown.
std::unique_ptr<Tfrmcodeconvert> ShowWindow(int tab) {
  auto window = std::make_unique<Tfrmcodeconvert>(kGbk);
  window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(tab);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    std::fputs("window not exposed\n", stderr);
    std::exit(1);
  }
  Settle(window.get());
  return window;
}

// Text another program offers on the clipboard, as the X11 clipboard hands
// it over: UTF-8 bytes held by that program, turned into a new QString on
// every request. The bytes here stand for the other program's copy.
class ForeignText : public QMimeData {
 public:
  explicit ForeignText(QByteArray utf8) : utf8_(std::move(utf8)) {}
  QStringList formats() const override {
    return {QStringLiteral("text/plain")};
  }
  bool hasFormat(const QString& type) const override {
    return type == QLatin1String("text/plain");
  }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type != QLatin1String("text/plain")) return {};
    return QString::fromUtf8(utf8_);
  }

 private:
  QByteArray utf8_;
};

// Prints "paste <ms> <peak growth KiB> <errors> <output units>".
int ChildPaste(const PasteCase& c, const char* input_path) {
  int errors = 0;
  SetErrorReporter([&errors](const QString&) { ++errors; });
  const Page& page = *c.page;
  auto window = ShowWindow(page.tab);
  if (page.mode_group != nullptr) {
    window->findChild<RadioGroup*>(QLatin1String(page.mode_group))
        ->setItemIndex(c.mode_item);
  }
  auto* input = window->findChild<TextView*>(QLatin1String(page.input));
  auto* output = window->findChild<TextView*>(QLatin1String(page.output));
  QFile file(QString::fromLocal8Bit(input_path));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QGuiApplication::clipboard()->setMimeData(new ForeignText(file.readAll()));
  input->setFocus();
  Settle(window.get());

  ResetPeak();
  const long before = StatusKib("VmRSS");
  const Clock::time_point start = Clock::now();
  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  Settle(window.get());
  const double ms = Ms(Clock::now() - start);
  const long peak = StatusKib("VmHWM");
  std::printf("paste %.1f %ld %d %zu\n", ms, peak - before, errors,
              output->readView().size());
  return 0;
}

// Prints "md5 <ms> <peak growth KiB>", then "line <the list's line>".
int ChildMd5(const char* path) {
  auto window = ShowWindow(kMd5Page);
  auto* list = window->findChild<FileList*>(QStringLiteral("memmd5file"));
  ResetPeak();
  const long before = StatusKib("VmRSS");
  const Clock::time_point start = Clock::now();
  DropUris(list, {FileUri(path)});
  if (!QTest::qWaitFor([list] { return !list->readText().empty(); },
                       10 * 60 * 1000)) {
    return 1;
  }
  const double ms = Ms(Clock::now() - start);
  const long peak = StatusKib("VmHWM");
  std::printf("md5 %.1f %ld\nline %s\n", ms, peak - before,
              qPrintable(ToQString(list->readText())));
  return 0;
}

// Closes the window, with `path` being hashed when given, as main.cpp runs
// it. Prints "close <monotonic s at close> <ms to loop end> <ms to window
// gone>".
int ChildClose(const char* path) {
  auto window = ShowWindow(kMd5Page);
  if (path != nullptr) {
    auto* list = window->findChild<FileList*>(QStringLiteral("memmd5file"));
    auto* group = window->findChild<QGroupBox*>(QStringLiteral("GroupBox5"));
    DropUris(list, {FileUri(path)});
    // Under way: the progress shows once a digest takes noticeable time.
    if (!QTest::qWaitFor([group] { return group->title() != "File:"; },
                         60000)) {
      return 1;
    }
  }
  double closed_at = 0;
  Clock::time_point start;
  QTimer::singleShot(0, window.get(), [&] {
    closed_at = MonotonicSeconds();
    start = Clock::now();
    window->close();
  });
  QApplication::exec();
  const double loop_ms = Ms(Clock::now() - start);
  window.reset();
  const double gone_ms = Ms(Clock::now() - start);
  std::printf("close %.6f %.2f %.2f\n", closed_at, loop_ms, gone_ms);
  std::fflush(stdout);
  return 0;
}

// A drag of `count` files (the first one real) over the list: prints "drop
// <median move ms> <drop ms> <ms to the line>".
int ChildDrop(const char* first, int count) {
  auto window = ShowWindow(kMd5Page);
  auto* list = window->findChild<FileList*>(QStringLiteral("memmd5file"));
  QByteArray uris = FileUri(first) + "\r\n";
  for (int i = 1; i < count; ++i) {
    uris +=
        "file:///tmp/hostile%20bench/file%20" + QByteArray::number(i) + "\r\n";
  }
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"), uris);
  QWidget* target = list->viewport();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A drag sends a move for every mouse move over the list.
  std::vector<double> moves;
  for (int i = 0; i < 21; ++i) {
    QDragMoveEvent move(QPoint(5 + i % 3, 5), offered, &data, Qt::LeftButton,
                        Qt::NoModifier);
    move.setAccepted(false);
    const Clock::time_point start = Clock::now();
    QApplication::sendEvent(target, &move);
    moves.push_back(Ms(Clock::now() - start));
    if (!enter.isAccepted() || !move.isAccepted()) return 1;
  }
  const Clock::time_point start = Clock::now();
  QDropEvent drop(QPointF(6, 5), offered, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  const double drop_ms = Ms(Clock::now() - start);
  if (!QTest::qWaitFor([list] { return !list->readText().empty(); }, 60000)) {
    return 1;
  }
  std::printf("drop %.6f %.6f %.6f\n", Median(moves), drop_ms,
              Ms(Clock::now() - start));
  return 0;
}

int Child(int argc, char** argv) {
  Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  const std::string_view kind = argv[2];
  if (kind == "paste" && argc == 5) {
    return ChildPaste(PasteCases().at(std::atoi(argv[3])), argv[4]);
  }
  if (kind == "md5" && argc == 4) return ChildMd5(argv[3]);
  if (kind == "close") return ChildClose(argc == 4 ? argv[3] : nullptr);
  if (kind == "drop" && argc == 5)
    return ChildDrop(argv[3], std::atoi(argv[4]));
  std::fputs("hostile_bench: bad child arguments\n", stderr);
  return 2;
}

// --- The parent: runs the children and the peers side by side ---------------

struct Run {
  bool ok = false;
  std::string out;      // standard output
  double wall_ms = 0;   // spawn to exit
  double ended_at = 0;  // monotonic seconds at exit
  long peak_kib = 0;    // the process's peak resident size
};

// Runs `args` with standard input from `input` (or /dev/null) and standard
// error discarded. The child shares this process's memory until it execs,
// and Linux starts its peak from that memory's peak: so that peak is first
// brought down to what this process holds now (see also SpawnPeer).
Run Spawn(const std::vector<std::string>& args, const std::string& input = {}) {
  Run run;
  ResetPeak();
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ended_at = MonotonicSeconds();
  run.wall_ms = Ms(Clock::now() - start);
  run.peak_kib = usage.ru_maxrss;
  // A failed conversion is a result too: quorvane-cli then exits with 1.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  return run;
}

// The numbers after `tag` on the child's line "tag a b c ...".
std::vector<double> Figures(const Run& run, const std::string& tag) {
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first != tag) continue;
    std::vector<double> figures;
    for (double x; words >> x;) figures.push_back(x);
    return figures;
  }
  return {};
}

// Spawn for a peer. Its peak is taken by GNU time where there is one: a
// small process whose fork gives the peer a floor of a megabyte or two
// instead of this process's size (Spawn).
Run SpawnPeer(const std::vector<std::string>& args,
              const std::string& input = {}) {
  static const bool have_time = access("/usr/bin/time", X_OK) == 0;
  if (!have_time) return Spawn(args, input);
  char report[] = "/tmp/hostile_bench-time-XXXXXX";
  const int fd = mkstemp(report);
  if (fd < 0) return Spawn(args, input);
  close(fd);
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
  timed.insert(timed.end(), args.begin(), args.end());
  Run run = Spawn(timed, input);
  std::ifstream(report) >> run.peak_kib;
  std::remove(report);
  return run;
}

// A peer's peak over its peak on empty input (read from /dev/null, or as
// its only file), in KiB: what the input cost it, as the window's growth.
double PeerGrowth(const Run& run, const std::vector<std::string>& command) {
  std::vector<std::string> args = command;
  if (args.front() == "md5sum") args.push_back("/dev/null");
  const Run empty = SpawnPeer(args);
  return static_cast<double>(run.peak_kib - empty.peak_kib);
}

struct Options {
  std::string self;
  std::string cli;
  std::string dir;
  int rounds = 3;
};

bool WriteBytes(const std::string& path, std::string_view bytes) {
  return WriteFile(QByteArray(path.c_str()),
                   QByteArray::fromRawData(bytes.data(),
                                           static_cast<qsizetype>(bytes.size())));
}

// Pasted text: one paragraph of words, CJK and a character beyond the BMP,
// repeated until its UTF-8 form reaches `bytes`.
Text PastedText(std::size_t bytes) {
  static constexpr std::u16string_view kParagraph =
      u"The quick brown fox jumps over the lazy dog; 中文编码 a+b=c & "
      u"100 percent of https://example.org/path?q=1&r=two 😀 done.\r\n";
  const std::size_t utf8 = Utf16ToUtf8(kParagraph).size();
  Text text;
  text.reserve((bytes / utf8 + 1) * kParagraph.size());
  for (std::size_t n = 0; n < bytes; n += utf8) text += kParagraph;
  return text;
}

// Cuts an encoded text to at most `units`, before a form or after a line
// break, so no form is split.
void CutEncoded(Text& text, std::size_t units) {
  if (text.size() <= units) return;
  std::size_t at = units;
  while (at > 0 && text[at] != u'%' && text[at] != u'\\' &&
         text[at - 1] != u'\n') {
    --at;
  }
  text.resize(at);
}

Text Encode(const Page& page, std::u16string_view text) {
  switch (page.tab) {
    case 0:
      return ConvertUrlPage(text, UrlMode::Encode, UrlCharset::Utf8, kGbk);
    case 2:
      return ConvertBase64Page(text, Base64Mode::Encode, kGbk);
    default:
      return ConvertEscapePage(text, EscapeMode::Escape);
  }
}

// `line` repeated until it reaches `bytes`, then that many.
std::string Repeated(std::string_view line, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

// The input file of a paste case, in UTF-8; its size.
std::size_t WritePasteInput(const PasteCase& c, const std::string& path) {
  std::string bytes;
  switch (c.input) {
    case Input::kWords:
      bytes = Utf16ToUtf8(PastedText(c.size));
      break;
    case Input::kEncodedWords: {
      // ASCII: as many units as bytes.
      Text encoded = Encode(*c.page, PastedText(c.size));
      CutEncoded(encoded, c.size);
      bytes = Utf16ToUtf8(encoded);
      break;
    }
    case Input::kSigns:
      // 74 signs and CR LF: each unit becomes three.
      bytes = Repeated(std::string(37, '#') + std::string(37, '|') + "\r\n",
                       c.size);
      break;
    case Input::kFailingForms:
      // Cut before a form: "x" ends the repeated piece.
      bytes = Repeated("%41\\u4e2d%u6587 %2B\\u00e9x", c.size);
      bytes.resize(bytes.rfind('x') + 1);
      bytes += "%zz";
      break;
  }
  return WriteBytes(path, bytes) ? bytes.size() : 0;
}

void BenchPaste(const Options& o) {
  std::printf(
      "\nPaste into each page's input (offscreen window) vs quorvane-cli on "
      "the same bytes\n"
      "growth = peak resident size over the paste minus the size before it; "
      "x = over the input's UTF-8 size (target < 10x)\n");
  const char* row = "%-21s %8s | %9s %12s %6s | %9s %10s | %6s %8s %s\n";
  std::printf(row, "case", "input", "paste", "growth", "x", "cli time",
              "cli growth", "time", "memory", "");
  std::printf(row, "", "", "", "", "", "", "", "ratio", "ratio", "");
  const std::vector<PasteCase>& cases = PasteCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PasteCase& c = cases[i];
    const std::string input = o.dir + "/paste-" + std::to_string(i);
    // Made by a child: this process stays small (see Spawn).
    const std::vector<double> made = Figures(
        Spawn({o.self, "--child", "input", std::to_string(i), input}), "input");
    const std::size_t size = made.empty() ? 0 : std::size_t(made[0]);
    std::vector<std::string> cli = {o.cli};
    std::istringstream args(c.cli);
    for (std::string arg; args >> arg;) cli.push_back(arg);
    std::vector<double> ms, cli_ms;
    double growth = 0, cli_growth = 0, errors = 0;
    bool ok = size > 0;
    for (int r = 0; r < o.rounds && ok; ++r) {
      const Run ours =
          Spawn({o.self, "--child", "paste", std::to_string(i), input});
      const Run peer = SpawnPeer(cli, input);
      const std::vector<double> f = Figures(ours, "paste");
      ok = ours.ok && peer.ok && f.size() == 4;
      if (!ok) break;
      ms.push_back(f[0]);
      growth = std::max(growth, f[1]);
      errors = f[2];
      cli_ms.push_back(peer.wall_ms);
      cli_growth = std::max(cli_growth, PeerGrowth(peer, cli));
    }
    std::remove(input.c_str());
    if (!ok) {
      std::printf("%-21s failed\n", c.name);
      continue;
    }
    const double mib = static_cast<double>(size) / kMiB;
    char buf[8][32];
    std::snprintf(buf[0], 32, "%.1f MiB", mib);
    std::snprintf(buf[1], 32, "%.0f ms", Median(ms));
    std::snprintf(buf[2], 32, "%.0f MiB", growth / 1024);
    std::snprintf(buf[3], 32, "%.1fx", growth * 1024 / size);
    std::snprintf(buf[4], 32, "%.0f ms", Median(cli_ms));
    std::snprintf(buf[5], 32, "%.0f MiB", cli_growth / 1024);
    std::snprintf(buf[6], 32, "%.2f", Median(ms) / Median(cli_ms));
    // A peer that streams its input grows by next to nothing.
    if (cli_growth >= 1024) {
      std::snprintf(buf[7], 32, "%.2f", growth / cli_growth);
    } else {
      std::snprintf(buf[7], 32, "-");
    }
    std::string note;
    if (c.input == Input::kFailingForms || errors > 0) {
      note = "error boxes: " + std::to_string(static_cast<int>(errors));
    }
    std::printf(row, c.name, buf[0], buf[1], buf[2], buf[3], buf[4], buf[5],
                buf[6], buf[7], note.c_str());
  }
}

void BenchMd5(const Options& o) {
  std::printf(
      "\nA sparse file dropped on the \"Md5\" page vs md5sum on the same "
      "file\n");
  const char* row = "%-7s | %9s %10s | %9s %10s | %5s | %s\n";
  std::printf(row, "file", "to line", "growth", "md5sum", "its growth", "ratio",
              "digest");
  for (const auto& [label, size] : {std::pair{"1 MiB", off_t{1} << 20},
                                    std::pair{"5 GiB", off_t{5} << 30}}) {
    const std::string path = o.dir + "/sparse";
    if (!MakeSparseFile(QByteArray(path.c_str()), size)) {
      std::printf("%-7s cannot make the file\n", label);
      continue;
    }
    std::vector<double> ms, peer_ms;
    double growth = 0, peer_growth = 0;
    std::string digest, peer_digest;
    for (int r = 0; r < o.rounds; ++r) {
      const Run ours = Spawn({o.self, "--child", "md5", path});
      const Run peer = SpawnPeer({"md5sum", path});
      const std::vector<double> f = Figures(ours, "md5");
      if (!ours.ok || !peer.ok || f.size() != 2) break;
      ms.push_back(f[0]);
      growth = std::max(growth, f[1]);
      const std::size_t line = ours.out.find("\nline ");
      if (line != std::string::npos) digest = ours.out.substr(line + 6, 32);
      peer_ms.push_back(peer.wall_ms);
      peer_growth = std::max(peer_growth, PeerGrowth(peer, {"md5sum"}));
      peer_digest = peer.out.substr(0, 32);
    }
    std::remove(path.c_str());
    if (ms.empty()) {
      std::printf("%-7s failed\n", label);
      continue;
    }
    char buf[5][32];
    std::snprintf(buf[0], 32, "%.0f ms", Median(ms));
    std::snprintf(buf[1], 32, "%.2f MiB", growth / 1024);
    std::snprintf(buf[2], 32, "%.0f ms", Median(peer_ms));
    std::snprintf(buf[3], 32, "%.2f MiB", peer_growth / 1024);
    std::snprintf(buf[4], 32, "%.2f", Median(ms) / Median(peer_ms));
    std::printf(row, label, buf[0], buf[1], buf[2], buf[3], buf[4],
                (digest + (digest == peer_digest ? " = md5sum" : " != md5sum"))
                    .c_str());
  }
}

void BenchClose(const Options& o) {
  std::printf(
      "\nThe window closed while a 64 GiB sparse file is hashed vs closed "
      "idle (ms from the close)\n");
  const char* row = "%-8s | %10s %12s %14s\n";
  std::printf(row, "window", "loop ends", "window gone", "process gone");
  const std::string path = o.dir + "/sparse-64g";
  if (!MakeSparseFile(QByteArray(path.c_str()), off_t{64} << 30)) {
    std::printf("cannot make the file\n");
    return;
  }
  std::vector<double> results[2][3];
  for (int r = 0; r < o.rounds; ++r) {
    for (int hashing = 0; hashing < 2; ++hashing) {
      std::vector<std::string> args = {o.self, "--child", "close"};
      if (hashing == 1) args.push_back(path);
      const Run run = Spawn(args);
      const std::vector<double> f = Figures(run, "close");
      if (!run.ok || f.size() != 3) continue;
      results[hashing][0].push_back(f[1]);
      results[hashing][1].push_back(f[2]);
      results[hashing][2].push_back((run.ended_at - f[0]) * 1000);
    }
  }
  std::remove(path.c_str());
  for (int hashing = 1; hashing >= 0; --hashing) {
    char buf[3][32];
    for (int k = 0; k < 3; ++k) {
      std::snprintf(buf[k], 32, "%.1f ms", Median(results[hashing][k]));
    }
    std::printf(row, hashing == 1 ? "hashing" : "idle", buf[0], buf[1], buf[2]);
  }
  std::printf("%-8s | %10.2f %12.2f %14.2f\n", "ratio",
              Median(results[1][0]) / Median(results[0][0]),
              Median(results[1][1]) / Median(results[0][1]),
              Median(results[1][2]) / Median(results[0][2]));
}

void BenchDrop(const Options& o) {
  std::printf("\nA drag of 10,000 files onto the list vs a drag of one file\n");
  const char* row = "%-12s | %10s %10s %13s\n";
  std::printf(row, "files", "drag move", "drop", "drop to line");
  const std::string first = o.dir + "/first";
  WriteBytes(first, "abc");
  std::vector<double> results[2][3];
  for (int r = 0; r < o.rounds; ++r) {
    for (int many = 0; many < 2; ++many) {
      const Run run =
          Spawn({o.self, "--child", "drop", first, many == 1 ? "10000" : "1"});
      const std::vector<double> f = Figures(run, "drop");
      if (!run.ok || f.size() != 3) continue;
      for (int k = 0; k < 3; ++k) results[many][k].push_back(f[k]);
    }
  }
  std::remove(first.c_str());
  for (int many = 1; many >= 0; --many) {
    char buf[3][32];
    for (int k = 0; k < 3; ++k) {
      std::snprintf(buf[k], 32, "%.1f us", Median(results[many][k]) * 1000);
    }
    std::printf(row, many == 1 ? "10,000" : "1", buf[0], buf[1], buf[2]);
  }
  std::printf("%-12s | %10.1f %10.1f %13.1f\n", "ratio",
              Median(results[1][0]) / Median(results[0][0]),
              Median(results[1][1]) / Median(results[0][1]),
              Median(results[1][2]) / Median(results[0][2]));
}

int Usage() {
  std::fputs(
      "usage: hostile_bench [--cli PATH] [--dir DIR] [--rounds N] "
      "[paste|md5|close|drop]...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0 &&
      std::strcmp(argv[2], "input") == 0) {
    const std::size_t size =
        WritePasteInput(PasteCases().at(std::atoi(argv[3])), argv[4]);
    std::printf("input %zu\n", size);
    return size > 0 ? 0 : 1;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    return Child(argc, argv);
  }
  Options o;
  o.self = std::filesystem::read_symlink("/proc/self/exe");
  o.cli = (std::filesystem::path(o.self).parent_path() / ".." / "app" /
           "quorvane-cli")
              .lexically_normal();
  std::vector<std::string> cases;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--cli" || a == "--dir" || a == "--rounds") && i + 1 < argc) {
      const char* value = argv[++i];
      if (a == "--cli") o.cli = value;
      if (a == "--dir") o.dir = value;
      if (a == "--rounds") o.rounds = std::max(1, std::atoi(value));
    } else if (a == "paste" || a == "md5" || a == "close" || a == "drop") {
      cases.emplace_back(a);
    } else {
      return Usage();
    }
  }
  if (cases.empty()) cases = {"paste", "md5", "close", "drop"};
  // Otherwise every paste case would only read "failed".
  if (access(o.cli.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "hostile_bench: cannot run quorvane-cli at %s\n",
                 o.cli.c_str());
    return 2;
  }
  if (!ResetPeak()) {
    std::fputs("/proc/self/clear_refs cannot be written: no peak figures\n",
               stderr);
    return 1;
  }
  std::string made_dir;
  if (o.dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/hostile_bench-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) return 1;
    o.dir = made_dir = name;
  }
  std::printf(
      "hostile_bench: %d round(s); quorvane-cli: %s; peers' peaks by %s\n",
      o.rounds, o.cli.c_str(),
      access("/usr/bin/time", X_OK) == 0
          ? "GNU time"
          : "wait4 (floor: this process's size)");
  for (const std::string& c : cases) {
    if (c == "paste") BenchPaste(o);
    if (c == "md5") BenchMd5(o);
    if (c == "close") BenchClose(o);
    if (c == "drop") BenchDrop(o);
    std::fflush(stdout);
  }
  if (!made_dir.empty()) std::filesystem::remove_all(made_dir);
  return 0;
}
