/*
 * Reads the command line in one pass from left to right and builds the help and version texts.
 * Help, version and the first error end the pass at once; otherwise the code page given is kept
 * aside and settled after the loop against the environment and the locale. Qt's options are
 * recognised so that they are not reported as unknown, and the arguments themselves stay
 * unchanged.
 */
#include "startoptions.h"

#include <algorithm>
#include <array>

namespace quorvane {
namespace {

// Qt's standard options that take a value, and those that take none; the
// application object reads and removes them.
constexpr std::array<std::string_view, 14> kQtValueOptions = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "style",
    "stylesheet",
    "display",
    "geometry",
    "name",
    "title"};
constexpr std::array<std::string_view, 5> kQtFlagOptions{
    "reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its one or two leading dashes and any "=value".
std::string_view QtName(std::string_view arg) {
  // The callers have checked for a leading dash and a second character. "--platform=xcb" and
  // "-platform" both give "platform".
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

// A template, because the two option arrays differ in size.
bool Contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string_view>& args,
                               std::string_view env_code_page,
                               CodePage locale_code_page) {
  StartOptions options;
  options.code_page = locale_code_page;
  std::optional<CodePage> chosen;  // from the command line
  // Returns a copy of the options with the error filled in, so a caller can return it directly.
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
    if (const CodePageArg cp = ReadCodePageArg(args, i); cp.used) {
      if (!cp.code_page) return fail(cp.error);
      // A later code page option replaces an earlier one.
      chosen = cp.code_page;
      // The loop's own ++i takes one argument, so an option using two moves i on by just one here.
      i += cp.used - 1;
    } else if (a.size() > 1 && a[0] == '-' &&
               Contains(kQtValueOptions, QtName(a))) {
      // Qt's "-style fusion" takes the next argument; "-style=fusion" not.
      std::string_view value;
      if (const auto eq = a.find('='); eq != std::string_view::npos) {
        value = a.substr(eq + 1);
      } else if (++i < args.size()) {
        // The next argument is the value whatever it looks like: in "-style --help" no help is
        // printed.
        value = args[i];
      } else {
        return fail(std::string(a) + " needs a value");
      }
      // The other values are stepped over and not kept.
      if (QtName(a) == "platform") options.platform = value;
    } else if (a.size() > 1 && a[0] == '-' &&
               Contains(kQtFlagOptions, QtName(a))) {
      // Qt's.
    } else {
      // A lone "-" ends here too, as the option tests above want at least two characters.
      return fail("unknown argument: \"" + std::string(a) + "\"");
    }
  }
  std::string error;
  // Done after the loop, so help and version return before the environment's value is looked at.
  const auto cp =
      ChooseCodePage(chosen, env_code_page, locale_code_page, error);
  if (!cp) return fail(std::move(error));
  options.code_page = *cp;
  return options;
}

std::string StartUsage() {
  constexpr std::string_view kHead =
      "usage: quorvane [--codepage N] [Qt options]\n"
      "\n"
      "Opens the Quorvane window: URL encoding, MD5, Base64 and escapes,\n"
      "converted as you type. It needs a graphical desktop (X11 or Wayland).\n"
      "\n"
      "options:\n";
  constexpr std::string_view kOptions =
      "                 (the Md5, Base64 and Url (ANSI) pages use it)\n"
      "  --help         print this help and exit\n"
      "  --version      print the version and exit\n"
      "\n";
  constexpr std::string_view kEnd =
      "\n"
      "The window names the code page a page uses in the page's input\n"
      "caption, and says when characters are not in it.\n"
      "For the same conversions in scripts, see quorvane-cli --help.\n";
  // The shared texts come between the pieces; kOptions therefore opens with an indented line that
  // continues the code page option's help.
  return std::string(kHead) + std::string(CodePageOptionHelp()) +
         std::string(kOptions) + std::string(CodePageEnvironmentHelp()) +
         std::string(kEnd);
}

// The literals are joined by the compiler, so QUORVANE_VERSION must be a string literal.
std::string StartVersion() { return "quorvane " QUORVANE_VERSION "\n"; }

}  // namespace quorvane
