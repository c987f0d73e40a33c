// Pictures built into the program.
#ifndef QUORVANE_GUI_RESOURCES_H
#define QUORVANE_GUI_RESOURCES_H

#include <QIcon>
#include <QPixmap>

namespace quorvane {

// The sizes the application icon is drawn at, up to 256 pixels for
// high-density screens and large launchers.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The application icon at each of kIconSizes.
[[nodiscard]] QIcon AppIcon();

// The About page's 155 x 156 picture (JPEG).
[[nodiscard]] QPixmap AboutPicture();

}  // namespace quorvane

#endif
