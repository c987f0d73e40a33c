// Pictures built into the program.
#ifndef QUORVANE_GUI_RESOURCES_H
#define QUORVANE_GUI_RESOURCES_H

#include <QIcon>
#include <QPixmap>

namespace quorvane {

// The application icon at 16, 24, 32 and 48 pixels.
[[nodiscard]] QIcon AppIcon();

// The About page's 155 x 156 picture (JPEG).
[[nodiscard]] QPixmap AboutPicture();

}  // namespace quorvane

#endif
