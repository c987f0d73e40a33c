#include "platform.h"

#include <cstdlib>
#include <string>

namespace quorvane {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::string_view> PreferredPlatform(
    const PlatformEnvironment& env) {
  const bool wayland =
      env.xdg_session_type == "wayland" || !env.wayland_display.empty();
  if (!env.qt_qpa_platform.empty() || !wayland || env.display.empty()) {
    return std::nullopt;
  }
  return "xcb";
}

void ChoosePlatform() {
  const PlatformEnvironment env{Env("QT_QPA_PLATFORM"), Env("XDG_SESSION_TYPE"),
                                Env("WAYLAND_DISPLAY"), Env("DISPLAY")};
  if (const auto platform = PreferredPlatform(env)) {
    setenv("QT_QPA_PLATFORM", std::string(*platform).c_str(), 1);
  }
}

}  // namespace quorvane
