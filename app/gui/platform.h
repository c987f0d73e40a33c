// Which Qt platform plugin the program asks for at start.
#ifndef QUORVANE_GUI_PLATFORM_H
#define QUORVANE_GUI_PLATFORM_H

#include <optional>
#include <string>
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

// The plain message for a start where no window can open: the platform Qt
// will use (QT_QPA_PLATFORM, or X11 or Wayland when unset) needs a display,
// and neither DISPLAY nor WAYLAND_DISPLAY names one. Nothing when a display
// is named or the platform needs none (offscreen, vnc, ...).
[[nodiscard]] std::optional<std::string> MissingDisplay(
    const PlatformEnvironment& env);

// The environment MissingDisplay and PreferredPlatform read, from this
// process.
[[nodiscard]] PlatformEnvironment CurrentPlatformEnvironment();

// The plain message for a display that is named but could not be opened.
[[nodiscard]] std::string UnreachableDisplay(const PlatformEnvironment& env);

}  // namespace quorvane

#endif
