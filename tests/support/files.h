// Files for tests and benchmarks, named in file-system bytes so that names
// that are not UTF-8 work too.
#ifndef QUORVANE_TESTS_SUPPORT_FILES_H
#define QUORVANE_TESTS_SUPPORT_FILES_H

#include <sys/types.h>

#include <QByteArray>

namespace quorvane {

// A fresh directory /tmp/<prefix>-XXXXXX, removed with all it holds, read-only
// files included. Not QTemporaryDir: Qt cannot name (so cannot remove) a file
// whose name is not UTF-8. path() is empty when it could not be made.
class TempDir {
 public:
  explicit TempDir(const char* prefix = "quorvane");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const QByteArray& path() const { return path_; }
  // path()/name.
  [[nodiscard]] QByteArray file(const QByteArray& name) const;

 private:
  QByteArray path_;
};

// Creates or truncates `path` and writes `contents`; false on any error.
[[nodiscard]] bool WriteFile(const QByteArray& path, const QByteArray& contents);

// A sparse file of `size` zero bytes: big to hash, cheap to make.
[[nodiscard]] bool MakeSparseFile(const QByteArray& path, off_t size);

}  // namespace quorvane

#endif
