// The "Md5" page's file list: where a dropped URL's file is, how its line
// reads, and the thread that hashes the dropped files.
#ifndef QUORVANE_GUI_MD5WORKER_H
#define QUORVANE_GUI_MD5WORKER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <QObject>
#include <QString>
#include <QUrl>

#include "quorvane/md5.h"
#include "quorvane/text.h"

namespace quorvane {

// The path of the file that a dropped URL names, in the file system's own
// bytes: the URL's path percent-decoded (RFC 3986, section 2.1), so a name
// that is not UTF-8 keeps its bytes; QUrl::toLocalFile would turn them into
// U+FFFD and name another file. Nothing when the URL is not a "file" URL,
// names a host other than this one ("", "localhost" or the machine's name),
// or has no absolute path.
[[nodiscard]] std::optional<std::string> DroppedFilePath(const QUrl& url);

// One line of the file list: the digest or error text of `result`, two
// spaces and `path`. The path is shown as UTF-8 with U+FFFD for each bad
// sequence; control characters and line separators show as their pictures
// (U+2400 to U+2421, U+2424) so that one file always takes one line.
[[nodiscard]] Text Md5FileLine(const MD5FileResult& result,
                               std::string_view path);

// The progress shown while a file is hashed: "42% 310 MB/s" (MB = 10^6
// bytes). When the size is not known (0) or has been passed, the bytes done
// take the percent's place: "1200 MB 310 MB/s".
[[nodiscard]] QString Md5ProgressText(std::uint64_t done, std::uint64_t total,
                                      double seconds);

// Hashes files on a thread of its own, one at a time in the order they were
// added, and reports each file's line on the thread that owns it.
class Md5Worker : public QObject {
  Q_OBJECT

 public:
  // Files taking longer than this report their progress.
  static constexpr int kQuietMs = 200;

  explicit Md5Worker(QObject* parent = nullptr);

  // Stops the file being hashed at its next read, drops the waiting ones and
  // waits for the thread. A thread stuck in the kernel (a read from a dead
  // network share) is left behind after kGiveUpMs so that closing never
  // hangs; it ends by itself once the read returns.
  ~Md5Worker() override;

  static constexpr int kGiveUpMs = 500;

  // Queues the file at `path` (file-system bytes). Its line follows those of
  // every file added before it.
  void add(std::string path);

 signals:
  // A file's line (Md5FileLine), in the order the files were added.
  void lineReady(const quorvane::Text& line);
  // Progress of a file that takes longer than kQuietMs (Md5ProgressText);
  // an empty text once it is done.
  void progress(const QString& status);

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace quorvane

#endif
