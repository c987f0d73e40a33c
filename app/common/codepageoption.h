// The code page option, read one way by quorvane and quorvane-cli: the
// command line's "--codepage N" or "--codepage=N" wins over the
// QUORVANE_CODEPAGE variable, which wins over the locale.
#ifndef QUORVANE_COMMON_CODEPAGEOPTION_H
#define QUORVANE_COMMON_CODEPAGEOPTION_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {

// The environment variable that chooses the code page, as --codepage does.
inline constexpr char kCodePageVariable[] = "QUORVANE_CODEPAGE";

// What one look at the command line found.
struct CodePageArg {
  // How many arguments the option took: 0 when args[i] is not it, 1 for
  // "--codepage=N", 2 for "--codepage N".
  std::size_t used = 0;
  // The code page given, when `used` and valid.
  std::optional<CodePage> code_page;
  // Why the value is no good ("needs a number" or BadCodePage's), when
  // `used` and not valid.
  std::string error;
};

// Reads args[i] as "--codepage N" (the next argument is the value, whatever
// it looks like) or "--codepage=N". The value must be decimal digits only
// (no sign, no spaces) naming a supported code page (IsSupportedCodePage);
// anything else is an error naming the text. A later --codepage overrides
// an earlier one; the caller keeps the last.
[[nodiscard]] CodePageArg ReadCodePageArg(
    std::span<const std::string_view> args, std::size_t i);

// The code page to use: `from_option` when the command line gave one, else
// the variable's value `variable` (empty when unset), else
// `locale_code_page`. A variable that is set but no supported code page
// gives nullopt and `error` names it; when the option is given the variable
// is not read at all.
[[nodiscard]] std::optional<CodePage> ChooseCodePage(
    std::optional<CodePage> from_option, std::string_view variable,
    CodePage locale_code_page, std::string& error);

// The lines --help gives the option, indented as both programs' help texts.
[[nodiscard]] std::string_view CodePageOptionHelp();

// The lines --help gives the variable and the locale.
[[nodiscard]] std::string_view CodePageEnvironmentHelp();

}  // namespace quorvane

#endif
