#include <array>
#include <cstdlib>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {
namespace {

struct LanguageCodePage {
  std::string_view language;
  CodePage cp;
};

// Languages whose Windows system locale has an ANSI code page other than
// 1252. Chinese is decided by territory below. The compiler counts the
// rows, so a removed row can never leave an empty language behind.
// clang-format off
constexpr auto kLanguageCodePages = std::to_array<LanguageCodePage>({
    {"ja", 932},   {"ko", 949},   {"th", 874},
    // Cyrillic script
    {"ru", 1251},  {"uk", 1251},  {"be", 1251},  {"bg", 1251},
    {"mk", 1251},  {"sr", 1251},  {"kk", 1251},  {"ky", 1251},
    {"tt", 1251},  {"mn", 1251},  {"tg", 1251},  {"ba", 1251},
    {"sah", 1251}, {"cv", 1251},  {"os", 1251},
    // Central European
    {"cs", 1250},  {"sk", 1250},  {"pl", 1250},  {"hu", 1250},
    {"sl", 1250},  {"hr", 1250},  {"bs", 1250},  {"ro", 1250},
    {"sq", 1250},  {"hsb", 1250}, {"dsb", 1250},
    {"el", 1253},  {"tr", 1254},  {"az", 1254},  {"he", 1255},
    {"ar", 1256},  {"fa", 1256},  {"ur", 1256},
    {"et", 1257},  {"lv", 1257},  {"lt", 1257},  {"vi", 1258},
    {"iw", 1255},  {"ltg", 1257},  {"uz", 1254},
});
// clang-format on

struct ScriptCodePage {
  std::string_view language;
  std::string_view modifier;
  CodePage cp;
};

// Locales whose "@" modifier names a script other than the language's own,
// mapped as Windows maps az-Cyrl, uz-Cyrl and sr-Latn: a Cyrillic-script
// locale gives 1251, Serbian in Latin script 1250 like the other
// Latin-script Slavic languages.
constexpr auto kScriptCodePages = std::to_array<ScriptCodePage>({
    {"az", "cyrillic", 1251},
    {"uz", "cyrillic", 1251},
    {"sr", "latin", 1250},
});

std::string_view Language(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

std::string_view Territory(std::string_view locale) {
  std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view rest = locale.substr(underscore + 1);
  return rest.substr(0, rest.find_first_of(".@"));
}

}  // namespace

CodePage AnsiCodePageForLocale(std::string_view locale) {
  std::string_view language = Language(locale);
  std::string_view modifier;
  if (std::size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
  }
  if (language == "zh") {
    std::string_view t = Territory(locale);
    return (t == "TW" || t == "HK" || t == "MO") ? 950 : 936;
  }
  for (const ScriptCodePage& entry : kScriptCodePages) {
    if (entry.language == language && entry.modifier == modifier) {
      return entry.cp;
    }
  }
  for (const LanguageCodePage& entry : kLanguageCodePages) {
    if (entry.language == language) return entry.cp;
  }
  return 1252;
}

CodePage AnsiCodePageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return AnsiCodePageForLocale(value);
  }
  return 1252;
}

}  // namespace quorvane
