#include "startoptions.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace quorvane {
namespace {

// Qt's standard options that take a value, and those that take none; the
// application object reads and removes them.
constexpr std::array<std::string_view, 14> kQtValueOptions{
    "platform",  "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
    "style",     "stylesheet",        "display",       "geometry",
    "name",      "title"};
constexpr std::array<std::string_view, 5> kQtFlagOptions{
    "reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its one or two leading dashes and any "=value".
std::string_view QtName(std::string_view arg) {
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

bool Contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<CodePage> ParseCodePage(std::string_view text) {
  CodePage cp = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, cp);
  if (text.empty() || ec != std::errc() || ptr != end ||
      !IsSupportedCodePage(cp)) {
    return std::nullopt;
  }
  return cp;
}

std::string BadCodePage(std::string_view where, std::string_view text) {
  return std::string(where) + ": not a code page Quorvane knows: \"" +
         std::string(text) +
         "\" (use 874, 932, 936, 949, 950, 1250 to 1258, or 65001 for UTF-8)";
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string_view>& args,
                               std::string_view env_code_page,
                               CodePage locale_code_page) {
  StartOptions options;
  options.code_page = locale_code_page;
  std::optional<std::string_view> chosen;  // from the command line
  const auto fail = [&options](std::string message) {
    options.action = StartAction::kUsageError;
    options.error = std::move(message);
    return options;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      options.action = StartAction::kHelp;
      return options;
    }
    if (a == "--version") {
      options.action = StartAction::kVersion;
      return options;
    }
    if (a == "--codepage") {
      if (i + 1 >= args.size()) return fail("--codepage needs a number");
      chosen = args[++i];
    } else if (a.starts_with("--codepage=")) {
      chosen = a.substr(11);
    } else if (a.size() > 1 && a[0] == '-' && Contains(kQtValueOptions, QtName(a))) {
      // Qt's "-style fusion" takes the next argument; "-style=fusion" not.
      std::string_view value;
      if (const auto eq = a.find('='); eq != std::string_view::npos) {
        value = a.substr(eq + 1);
      } else if (++i < args.size()) {
        value = args[i];
      } else {
        return fail(std::string(a) + " needs a value");
      }
      if (QtName(a) == "platform") options.platform = value;
    } else if (a.size() > 1 && a[0] == '-' && Contains(kQtFlagOptions, QtName(a))) {
      // Qt's.
    } else {
      return fail("unknown argument: \"" + std::string(a) + "\"");
    }
  }
  if (chosen) {
    const auto cp = ParseCodePage(*chosen);
    if (!cp) return fail(BadCodePage("--codepage", *chosen));
    options.code_page = *cp;
  } else if (!env_code_page.empty()) {
    const auto cp = ParseCodePage(env_code_page);
    if (!cp) return fail(BadCodePage(kCodePageVariable, env_code_page));
    options.code_page = *cp;
  }
  return options;
}

std::string StartUsage() {
  return "usage: quorvane [--codepage N] [Qt options]\n"
         "\n"
         "Opens the Quorvane window: URL encoding, MD5, Base64 and escapes,\n"
         "converted as you type. It needs a graphical desktop (X11 or "
         "Wayland).\n"
         "\n"
         "options:\n"
         "  --codepage N   the code page that stands for the system ANSI code\n"
         "                 page on the Md5, Base64 and Url (ANSI) pages: 874,\n"
         "                 932, 936, 949, 950, 1250 to 1258, or 65001 for UTF-8\n"
         "  --help         print this help and exit\n"
         "  --version      print the version and exit\n"
         "\n"
         "environment:\n"
         "  QUORVANE_CODEPAGE  the code page when --codepage is not given\n"
         "  LC_ALL, LC_CTYPE, LANG\n"
         "                 otherwise the code page follows the locale, as\n"
         "                 Windows maps a system locale: zh_CN 936 (GBK),\n"
         "                 ja_JP 932, ru_RU 1251, C and POSIX 1252\n"
         "\n"
         "The window names the code page a page uses in the page's input\n"
         "caption, and says when characters are not in it.\n"
         "For the same conversions in scripts, see quorvane-cli --help.\n";
}

std::string StartVersion() { return "quorvane " QUORVANE_VERSION "\n"; }

}  // namespace quorvane
