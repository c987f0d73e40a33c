// Which Qt platform plugin the program asks for at start.
#ifndef QUORVANE_GUI_PLATFORM_H
#define QUORVANE_GUI_PLATFORM_H

#include <optional>
#include <string_view>

namespace quorvane {

// The environment variables the choice rests on; empty means unset.
struct PlatformEnvironment {
  std::string_view qt_qpa_platform;
  std::string_view xdg_session_type;
  std::string_view wayland_display;
  std::string_view display;
};

// "xcb" in a Wayland session where the user has not set QT_QPA_PLATFORM and
// an X server (XWayland) is there: staying on top only works through X11.
// Nothing otherwise, and Qt picks as usual.
[[nodiscard]] std::optional<std::string_view> PreferredPlatform(
    const PlatformEnvironment& env);

// Applies PreferredPlatform to this process's environment; call before the
// application object exists.
void ChoosePlatform();

}  // namespace quorvane

#endif
