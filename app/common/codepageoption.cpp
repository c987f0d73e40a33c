/*
 * Turns a code page given as text into a supported CodePage or an error message. ReadCodePageArg
 * and ChooseCodePage both go through ParseCodePage and BadCodePage, so the option and the variable
 * obey one rule and fail in the same words. A caller scans its arguments first, then hands the
 * page it kept to ChooseCodePage.
 */
#include "codepageoption.h"

#include <charconv>

namespace quorvane {
namespace {

constexpr std::string_view kOption = "--codepage";
// Wording only: IsSupportedCodePage decides what is accepted, and CodePageOptionHelp spells the
// list again, so a change to one concerns all three.
constexpr std::string_view kKnown =
    "874, 932, 936, 949, 950, 1250 to 1258, or 65001 for UTF-8";

// Digits only, and within range: from_chars stops at a sign or a space, and
// a number too big for CodePage fails rather than wrapping to a known one.
std::optional<CodePage> ParseCodePage(std::string_view text) {
  CodePage cp = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, cp);
  // The stop != end test refuses trailing text: "936x" parses as 936 but stops at the x.
  if (text.empty() || error != std::errc() || stop != end ||
      !IsSupportedCodePage(cp)) {
    return std::nullopt;
  }
  return cp;
}

std::string BadCodePage(std::string_view where, std::string_view text) {
  return std::string(where) + ": not a code page Quorvane knows: \"" +
         std::string(text) + "\" (use " + std::string(kKnown) + ")";
}

}  // namespace

CodePageArg ReadCodePageArg(std::span<const std::string_view> args,
                            std::size_t i) {
  CodePageArg found;
  const std::string_view a = args[i];
  std::string_view value;
  if (a == kOption) {
    if (i + 1 >= args.size()) {
      // Set even though the value is missing: with 0 the caller would take the argument for
      // something other than this option and never see the error.
      found.used = 1;
      found.error = std::string(kOption) + " needs a number";
      return found;
    }
    found.used = 2;
    value = args[i + 1];
  } else if (a.starts_with(kOption) && a.size() > kOption.size() &&
             a[kOption.size()] == '=') {
    found.used = 1;
    // "--codepage=936" loses its first 11 characters, leaving "936"; "--codepage=" leaves an empty
    // value, which ParseCodePage refuses.
    value = a.substr(kOption.size() + 1);
  } else {
    return found;
  }
  found.code_page = ParseCodePage(value);
  if (!found.code_page) found.error = BadCodePage(kOption, value);
  return found;
}

std::optional<CodePage> ChooseCodePage(std::optional<CodePage> from_option,
                                       std::string_view variable,
                                       CodePage locale_code_page,
                                       std::string& error) {
  if (from_option) return from_option;
  // A variable set to nothing counts as unset, and the locale's page is returned without a check
  // here.
  if (variable.empty()) return locale_code_page;
  const auto cp = ParseCodePage(variable);
  if (!cp) error = BadCodePage(kCodePageVariable, variable);
  return cp;
}

std::string_view CodePageOptionHelp() {
  return "  --codepage N   the code page that stands for the system ANSI code\n"
         "  --codepage=N   page: 874, 932, 936, 949, 950, 1250 to 1258, or\n"
         "                 65001 for UTF-8\n";
}

std::string_view CodePageEnvironmentHelp() {
  return "environment:\n"
         "  QUORVANE_CODEPAGE  the code page when --codepage is not given\n"
         "  LC_ALL, LC_CTYPE, LANG\n"
         "                 otherwise the code page follows the locale, as\n"
         "                 Windows maps a system locale: zh_CN 936 (GBK),\n"
         "                 ja_JP 932, ru_RU 1251, C and POSIX 1252\n";
}

}  // namespace quorvane
