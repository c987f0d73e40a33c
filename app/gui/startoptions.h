// The program's command line and environment, read before any window
// exists, so --help and --version work without a display.
#ifndef QUORVANE_GUI_STARTOPTIONS_H
#define QUORVANE_GUI_STARTOPTIONS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepageoption.h"
#include "quorvane/codepage.h"

namespace quorvane {

enum class StartAction { kRun, kHelp, kVersion, kUsageError };

struct StartOptions {
  StartAction action = StartAction::kRun;
  // The code page standing for the system ANSI code page (kRun).
  CodePage code_page = 1252;
  // What was wrong, naming the bad text (kUsageError).
  std::string error;
  // The value of Qt's "-platform" option; empty when not given.
  std::string platform;
};

// Reads the arguments after the program name. The code page is read as
// quorvane-cli reads it (ReadCodePageArg, ChooseCodePage): "--codepage N" or
// "--codepage=N" wins over `env_code_page` (the variable's value; empty when
// unset), which wins over `locale_code_page`. "--help"/"-h" and "--version"
// end the reading. Qt's own options (-platform X, -style X, -reverse, ...) are
// left for Qt; anything else, a bad number included, is a usage error.
[[nodiscard]] StartOptions ParseStartOptions(
    const std::vector<std::string_view>& args, std::string_view env_code_page,
    CodePage locale_code_page);

// What --help prints.
[[nodiscard]] std::string StartUsage();

// What --version prints: "quorvane ", QUORVANE_VERSION (CMake's project
// version) and a newline.
[[nodiscard]] std::string StartVersion();

}  // namespace quorvane

#endif
