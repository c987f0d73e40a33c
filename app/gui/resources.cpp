#include "resources.h"

#include <QString>

// Resources of a static library are registered only when something calls
// their initialiser, which must be named outside any namespace.
static void InitQuorvaneResources() { Q_INIT_RESOURCE(quorvane); }

namespace quorvane {
namespace {

void EnsureResources() {
  static const bool done = (InitQuorvaneResources(), true);
  (void)done;
}

}  // namespace

QIcon AppIcon() {
  EnsureResources();
  QIcon icon;
  for (const int size : kIconSizes) {
    icon.addFile(QStringLiteral(":/quorvane/icon-%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

QPixmap AboutPicture() {
  EnsureResources();
  return QPixmap(QStringLiteral(":/quorvane/picture.jpg"));
}

}  // namespace quorvane
