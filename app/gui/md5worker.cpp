#include "md5worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include <QByteArray>
#include <QMetaObject>
#include <QSysInfo>

#include "application.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

// How often a slow file's progress is shown: often enough to look live,
// rarely enough to cost the window nothing.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

// A unit as the file list shows it: control characters and line breaks
// as their pictures, since a memo would break the line there.
constexpr char16_t Shown(char16_t c) {
  if (c < 0x20) return static_cast<char16_t>(0x2400 + c);      // ␀ .. ␟
  if (c == 0x7F) return 0x2421;                                // ␡
  if (c == 0x85 || c == 0x2028 || c == 0x2029) return 0x2424;  // ␤
  return c;
}

}  // namespace

std::optional<std::string> DroppedFilePath(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
  // QUrl lower-cases the host. Some file managers name this machine.
  const QString host = url.host();
  if (!host.isEmpty() && host != QLatin1String("localhost") &&
      host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  // The fully encoded path is ASCII; decoding it gives the bytes the URL
  // was made of, whether they are UTF-8 or not.
  const QByteArray path =
      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!path.startsWith('/')) return std::nullopt;
  return path.toStdString();
}

Text Md5FileLine(const MD5FileResult& result, std::string_view path) {
  Text line = Utf8ToUtf16(result.text);
  line += u"  ";
  for (const char16_t c : Utf8ToUtf16(path)) line += Shown(c);
  return line;
}

QString Md5ProgressText(std::uint64_t done, std::uint64_t total,
                        double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const QString speed =
      QStringLiteral("%1 MB/s").arg(static_cast<qint64>(rate / 1e6 + 0.5));
  if (total == 0 || done > total) {
    return QStringLiteral("%1 MB %2").arg(done / 1000000).arg(speed);
  }
  return QStringLiteral("%1% %2").arg(done * 100 / total).arg(speed);
}

// What the window's thread and the hashing thread share. The hashing thread
// holds its own reference, so a thread left behind by the destructor still
// finds it.
struct Md5Worker::Shared {
  std::mutex mutex;
  // A file was queued, the owner left, or the thread ended.
  std::condition_variable changed;
  std::deque<std::string> files;
  Md5Worker* owner;  // null once the owner is being destroyed
  bool running = false;
  std::atomic<bool> cancelled{false};

  explicit Shared(Md5Worker* o) : owner(o) {}

  // Runs `report` on the owner's thread; dropped when the owner is gone
  // before it runs (Qt discards events posted to a deleted object).
  template <class Report>
  void Post(Report report) {
    const std::lock_guard lock(mutex);
    if (owner == nullptr) return;
    QMetaObject::invokeMethod(
        owner, [o = owner, report = std::move(report)] { report(*o); },
        Qt::QueuedConnection);
  }

  void Hash(const std::string& path) {
    const Clock::time_point start = Clock::now();
    Clock::time_point last_report{};
    bool reported = false;
    const auto on_progress = [&](std::uint64_t done, std::uint64_t total) {
      if (cancelled.load(std::memory_order_relaxed)) return false;
      const Clock::time_point now = Clock::now();
      if (now - start < std::chrono::milliseconds(kQuietMs) ||
          (reported && now - last_report < kProgressEvery)) {
        return true;
      }
      reported = true;
      last_report = now;
      const QString text = Md5ProgressText(
          done, total, std::chrono::duration<double>(now - start).count());
      Post([text](Md5Worker& w) { emit w.progress(text); });
      return true;
    };
    try {
      const MD5FileResult result = MD5File(path, on_progress);
      if (cancelled.load()) return;
      Post([line = Md5FileLine(result, path), reported](Md5Worker& w) {
        emit w.lineReady(line);
        if (reported) emit w.progress(QString());
      });
    } catch (...) {
      // Out of memory, say: shown in the error box as a handler's exception
      // would be, and the file gets no line. Never let out of this thread.
      Post([error = std::current_exception(), reported](Md5Worker& w) {
        if (reported) emit w.progress(QString());
        RunHandler([&error] { std::rethrow_exception(error); });
      });
    }
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return owner == nullptr || !files.empty(); });
      if (owner == nullptr) break;
      const std::string path = std::move(files.front());
      files.pop_front();
      lock.unlock();
      Hash(path);
      lock.lock();
    }
    running = false;
    changed.notify_all();
  }
};

Md5Worker::Md5Worker(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>(this)) {}

Md5Worker::~Md5Worker() {
  std::unique_lock lock(shared_->mutex);
  shared_->owner = nullptr;
  shared_->files.clear();
  shared_->cancelled = true;
  shared_->changed.notify_all();
  const bool ended =
      shared_->changed.wait_for(lock, std::chrono::milliseconds(kGiveUpMs),
                                [this] { return !shared_->running; });
  lock.unlock();
  if (!thread_.joinable()) return;
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void Md5Worker::add(std::string path) {
  const std::lock_guard lock(shared_->mutex);
  shared_->files.push_back(std::move(path));
  if (!shared_->running) {
    // Started with the first file: a window that gets no drop has no thread.
    thread_ = std::thread([shared = shared_] { shared->Run(); });
    shared_->running = true;
  }
  shared_->changed.notify_all();
}

}  // namespace quorvane
