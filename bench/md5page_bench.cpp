// The window stays live while a big dropped file is hashed: a 1 GiB file is
// dropped on the "Md5" page's list (offscreen platform, in process), and
// while it hashes a key is typed on the "Url" page every 10 ms. A key's
// latency runs from the moment it reaches the window's event queue to the end
// of the conversion it causes, so a busy window thread counts in full. Side
// by side in each round:
// md5sum on the same file, and the same keys with nothing being hashed.
//
// Usage: QT_QPA_PLATFORM=offscreen md5page_bench [--rounds N] [--file PATH]
//   (cmake --build <dir> --target bench-md5page runs it)
// Without --file it hashes a 1 GiB sparse file: reading it costs no disk
// time, so the figures are the hashing's own.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include "application.h"
#include "bench_support.h"
#include "controls.h"
#include "drop.h"
#include "frmcodeconvert.h"

using namespace quorvane;
using namespace quorvane::bench;

namespace {


constexpr auto kKeyEvery = std::chrono::milliseconds(10);
constexpr double kTargetMs = 50;
constexpr int kIdleKeys = 100;

struct Latencies {
  std::vector<double> ms;
  // How late the typing thread itself posted a key (a loaded machine).
  double late_max_ms = 0;

  void Add(const Latencies& more) {
    ms.insert(ms.end(), more.ms.begin(), more.ms.end());
    late_max_ms = std::max(late_max_ms, more.late_max_ms);
  }

  [[nodiscard]] double Quantile(double q) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(
        q * static_cast<double>(sorted.size() - 1))];
  }
  [[nodiscard]] double Max() const {
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  }
};

// Types 'a' into `input` from a thread of its own, one key every 10 ms,
// until stop() is called. Behind each key it posts a marker to itself; events
// posted to one thread are delivered in order, so when the marker arrives the
// key and the conversion it caused are done. A key's latency runs from when
// it was posted to then.
class Typist : public QObject {
 public:
  explicit Typist(QWidget* input)
      : input_(input), posted_(kMaxKeys), late_ms_(kMaxKeys) {
    // A key event needs a keyboard device, which Qt makes on first use as a
    // child of the application: on this thread, not the typing one.
    QInputDevice::primaryKeyboard();
  }

  void start() {
    stop_ = false;
    thread_ = std::thread([this] {
      Clock::time_point due = Clock::now();
      while (!stop_.load() && sent_.load() < kMaxKeys) {
        std::this_thread::sleep_until(due);
        const std::size_t k = sent_.load();
        posted_[k] = Clock::now();
        late_ms_[k] =
            std::chrono::duration<double, std::milli>(posted_[k] - due).count();
        sent_.store(k + 1);
        QCoreApplication::postEvent(
            input_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                  QStringLiteral("a")));
        QCoreApplication::postEvent(
            input_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier,
                                  QStringLiteral("a")));
        QCoreApplication::postEvent(this, new QEvent(kMarker));
        due += kKeyEvery;
      }
    });
  }

  // Stops typing and waits until every key sent has been handled.
  Latencies stop() {
    stop_ = true;
    thread_.join();
    while (done_ < sent_.load()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Latencies result = std::move(latencies_);
    latencies_ = {};
    return result;
  }

  [[nodiscard]] std::size_t sent() const { return sent_.load(); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != kMarker) return QObject::event(event);
    const std::size_t k = done_++;
    latencies_.ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - posted_[k])
            .count());
    latencies_.late_max_ms = std::max(latencies_.late_max_ms, late_ms_[k]);
    return true;
  }

 private:
  static constexpr auto kMarker = QEvent::Type(QEvent::User + 1);

  QWidget* input_;
  static constexpr std::size_t kMaxKeys = 1 << 20;

  std::vector<Clock::time_point> posted_;
  std::vector<double> late_ms_;
  std::atomic<std::size_t> sent_{0};
  std::size_t done_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  Latencies latencies_;
};

// Runs the event loop for `ms` milliseconds.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Md5sumRun {
  double seconds = -1;  // negative when md5sum failed
  QString digest;
};

Md5sumRun RunMd5sum(const QString& path) {
  QProcess md5sum;
  QElapsedTimer timer;
  timer.start();
  md5sum.start(QStringLiteral("md5sum"), {path});
  if (!md5sum.waitForFinished(600'000) || md5sum.exitCode() != 0) return {};
  return {static_cast<double>(timer.nsecsElapsed()) / 1e9,
          QString::fromLatin1(md5sum.readAllStandardOutput().left(32))};
}

struct WindowRun {
  double seconds = -1;  // drop to line; negative when no line came
  QString line;
  Latencies keys;
};

// Drops `path` on the list, switches to the "Url" page and types there
// until the file's line is in the list.
WindowRun HashInWindow(Tfrmcodeconvert& window, Typist& typist,
                       const QString& path) {
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  auto* list = window.findChild<FileList*>(QStringLiteral("memmd5file"));
  pages->setCurrentIndex(1);

  WindowRun run;
  QEventLoop loop;
  const QMetaObject::Connection done =
      QObject::connect(list, &FileList::change, &loop, &QEventLoop::quit);
  const std::unique_ptr<QMimeData> files =
      UriList({FileUri(QFile::encodeName(path))});
  QElapsedTimer timer;
  timer.start();
  SendDrop(list, *files, Qt::CopyAction);
  pages->setCurrentIndex(0);
  typist.start();
  QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
  loop.exec();
  run.keys = typist.stop();
  QObject::disconnect(done);
  const QStringList lines = ToQString(list->readText()).split(u'\n');
  if (!lines.isEmpty() && !lines.last().isEmpty()) {
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.line = lines.last().trimmed();
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  QString file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--file" && i + 1 < argc) {
      file = QString::fromLocal8Bit(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: md5page_bench [--rounds N] [--file PATH]\n");
      return 2;
    }
  }
  Application app(argc, argv);

  std::string sparse;
  if (file.isEmpty()) {
    char name[] = "/tmp/md5page_bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::ftruncate(fd, off_t{1} << 30) != 0) {
      std::perror("md5page_bench: cannot make the 1 GiB file");
      return 1;
    }
    ::close(fd);
    sparse = name;
    file = QString::fromLocal8Bit(name);
  }
  const double mb = static_cast<double>(QFile(file).size()) / 1e6;
  std::printf(
      "md5page bench: %.0f MB %s dropped on the Md5 page, a key every "
      "10 ms on the Url page meanwhile; %d rounds, md5sum side by "
      "side\n",
      mb, sparse.empty() ? "file" : "sparse file", rounds);

  // Unmeasured: the first read of a file fills the page cache (for a sparse
  // file, with zeroed pages) and would burden whoever goes first.
  if (RunMd5sum(file).seconds < 0) {
    std::fprintf(stderr, "md5page_bench: md5sum failed\n");
    return 1;
  }

  Tfrmcodeconvert window(AnsiCodePageFromEnvironment());
  window.show();
  Spin(100);
  auto* input = window.findChild<QWidget*>(QStringLiteral("memurlinput"));
  if (input == nullptr) {
    std::fprintf(stderr, "md5page_bench: no memurlinput\n");
    return 1;
  }
  // Counts the input's changes, to show that every key was typed in.
  QSignalSpy changes(input, SIGNAL(change()));
  Typist typist(input);

  std::vector<double> window_s, md5sum_s, ratios;
  Latencies idle, busy;
  QString first_line;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    // Keys with nothing being hashed: the baseline.
    window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentIndex(0);
    typist.start();
    Spin(kIdleKeys * 10);
    idle.Add(typist.stop());

    // Alternate who goes first, so drift in machine load hits both alike.
    const bool md5sum_first = round % 2 == 1;
    Md5sumRun peer = md5sum_first ? RunMd5sum(file) : Md5sumRun{};
    const WindowRun run = HashInWindow(window, typist, file);
    if (!md5sum_first) peer = RunMd5sum(file);
    const double theirs = peer.seconds;
    if (run.seconds < 0 || theirs < 0 || !run.line.startsWith(peer.digest)) {
      std::fprintf(stderr,
                   "md5page_bench: round %d failed: window \"%s\", "
                   "md5sum \"%s\"\n",
                   round + 1, qPrintable(run.line), qPrintable(peer.digest));
      ok = false;
      break;
    }
    if (first_line.isEmpty()) first_line = run.line;
    window_s.push_back(run.seconds);
    md5sum_s.push_back(theirs);
    ratios.push_back(run.seconds / theirs);
    busy.Add(run.keys);
    std::printf(
        "  round %d: window %.2f s (%.0f MB/s), md5sum %.2f s "
        "(%.0f MB/s); %zu keys while hashing, max %.1f ms\n",
        round + 1, run.seconds, mb / run.seconds, theirs, mb / theirs,
        run.keys.ms.size(), run.keys.Max());
  }
  if (!sparse.empty()) ::unlink(sparse.c_str());
  if (!ok) return 1;
  if (static_cast<std::size_t>(changes.count()) != typist.sent()) {
    std::fprintf(stderr, "md5page_bench: %zu keys sent, %d changes seen\n",
                 typist.sent(), static_cast<int>(changes.count()));
    return 1;
  }

  std::printf("line: %s\n", qPrintable(first_line));
  std::printf(
      "hash throughput: window %.0f MB/s, md5sum %.0f MB/s; time "
      "ratio window/md5sum %.3f (median of paired ratios)\n",
      mb / Median(window_s), mb / Median(md5sum_s), Median(ratios));
  const auto print = [](const char* what, const Latencies& keys) {
    std::printf(
        "key latency, %s %zu keys, median %.2f ms, p99 %.2f ms, max %.2f ms "
        "(typing thread up to %.1f ms late)\n",
        what, keys.ms.size(), keys.Quantile(0.5), keys.Quantile(0.99),
        keys.Max(), keys.late_max_ms);
  };
  print("nothing hashed:", idle);
  print("while hashing: ", busy);
  std::printf("target: every key answered within %.0f ms while hashing [%s]\n",
              kTargetMs, busy.Max() <= kTargetMs ? "met" : "MISSED");
  return 0;
}
