/*
 * Makes, fills and removes scratch files through POSIX calls on byte paths, reporting failure as
 * an empty path or false.
 */
#include "files.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvane {

TempDir::TempDir(const char* prefix) {
  QByteArray name = QByteArray("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp() fills in the X's in place, so the name is kept only once the directory exists.
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempDir::~TempDir() {
  if (path_.isEmpty()) return;
  // Made writable first, so that a test's read-only file goes too.
  ::nftw(
      path_.constData(),
      [](const char* path, const struct stat*, int, FTW*) {
        ::chmod(path, 0700);
        // FTW_DEPTH brings a directory after its contents, since remove() needs it empty; -1 ends
        // the walk.
        return ::remove(path) == 0 ? 0 : -1;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

QByteArray TempDir::file(const QByteArray& name) const {
  return path_ + '/' + name;
}

bool WriteFile(const QByteArray& path, const QByteArray& contents) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, contents.constData(), contents.size()) == contents.size();
  // close() stands first so that it runs even after a failed or short write.
  return ::close(fd) == 0 && written;
}

bool MakeSparseFile(const QByteArray& path, off_t size) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, size) == 0;
  return ::close(fd) == 0 && sized;
}

}  // namespace quorvane
