// The error box's stop icon, sharp at any screen scale.
#ifndef QUORVANE_GUI_ERRORICON_H
#define QUORVANE_GUI_ERRORICON_H

#include <QPixmap>

class QMessageBox;

namespace quorvane {

// The stop icon `size` pixels square (device independent) for a screen of
// `device_pixel_ratio`: the icon theme's "dialog-error" when the theme has
// one, else our own red disc with a white cross, painted at the screen's
// own pixels rather than scaled up from a small bitmap. The pixmap carries
// the ratio, so a 32-pixel icon at 2x is 64 device pixels.
[[nodiscard]] QPixmap ErrorIconPixmap(int size, qreal device_pixel_ratio);

// Shows ErrorIconPixmap in `box` in place of the style's bitmap, which is
// scaled up and blurred at 2x, at the size the style gave it. The box keeps
// its critical icon (icon() is unchanged).
void UseSharpErrorIcon(QMessageBox& box);

}  // namespace quorvane

#endif
