/*
 * Picks the Qt platform from environment variables and words the messages for a start without a
 * usable display. The decisions work on a PlatformEnvironment passed in, so they depend on nothing
 * else; ChoosePlatform alone changes the process's environment. The snapshot holds views into that
 * environment, so take a fresh one after changing it.
 */
#include "platform.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quorvane {
namespace {

// Unset and set to nothing both come out as an empty view, since getenv's null cannot be made into
// one.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::string_view> PreferredPlatform(
    const PlatformEnvironment& env) {
  const bool wayland =
      env.xdg_session_type == "wayland" || !env.wayland_display.empty();
  // With XDG_SESSION_TYPE=wayland and DISPLAY=:0 this falls through to "xcb"; without DISPLAY it
  // gives nothing, as xcb would have no server.
  if (!env.qt_qpa_platform.empty() || !wayland || env.display.empty()) {
    return std::nullopt;
  }
  return "xcb";
}

PlatformEnvironment CurrentPlatformEnvironment() {
  return {Env("QT_QPA_PLATFORM"), Env("XDG_SESSION_TYPE"),
          Env("WAYLAND_DISPLAY"), Env("DISPLAY")};
}

void ChoosePlatform() {
  if (const auto platform = PreferredPlatform(CurrentPlatformEnvironment())) {
    // The copy gives setenv a terminated string. The 1 lets it overwrite a variable that is set
    // but empty.
    setenv("QT_QPA_PLATFORM", std::string(*platform).c_str(), 1);
  }
}

std::optional<std::string> MissingDisplay(const PlatformEnvironment& env) {
  // Qt tries each platform of a ";" list; one that needs no display would
  // do. "name:options" carries options after the name.
  std::string_view list = env.qt_qpa_platform;
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(';'));
    const std::string_view name = entry.substr(0, entry.find(':'));
    // For "xcb;offscreen" the first entry passes on and the second returns here.
    if (name != "xcb" && !name.starts_with("wayland")) return std::nullopt;
    // The last entry has no ";" after it, so its size plus one would run past the list.
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
  }
  if (!env.display.empty() || !env.wayland_display.empty()) return std::nullopt;
  return "Quorvane needs a graphical desktop (X11 or Wayland), and no display "
         "was found: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
         "Start it from a desktop session, or over SSH with X forwarding "
         "(ssh -X). For the same conversions without a window, use "
         "quorvane-cli.\n";
}

// Names what was tried, for example "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0".
std::string UnreachableDisplay(const PlatformEnvironment& env) {
  std::string named;
  if (!env.display.empty()) named += "DISPLAY=" + std::string(env.display);
  if (!env.wayland_display.empty()) {
    if (!named.empty()) named += ", ";
    named += "WAYLAND_DISPLAY=" + std::string(env.wayland_display);
  }
  if (named.empty()) named = "the default display";
  return "Quorvane needs a graphical desktop (X11 or Wayland), and the display "
         "could not be opened (" +
         named + ").\n";
}

}  // namespace quorvane
