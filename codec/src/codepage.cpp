#include "quorvane/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace quorvane {
namespace {

struct LanguageCodePage {
  std::string_view language;
  CodePage cp;
};

// Languages whose Windows system locale has an ANSI code page other than
// 1252. Chinese is decided by territory below.
constexpr std::array<LanguageCodePage, 42> kLanguageCodePages{{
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
    {"iw", 1255},  {"ltg", 1257},
}};

struct CodePageInfo {
  CodePage cp;
  const char* icu_name;
  const char* label;
};

constexpr std::array<CodePageInfo, 14> kCodePages{{
    {874, "windows-874-2000", "Thai"},
    {932, "ibm-943_P15A-2003", "Shift_JIS"},
    {936, "windows-936-2000", "GBK"},
    {949, "windows-949-2000", "Korean"},
    {950, "windows-950-2000", "Big5"},
    {1250, "ibm-5346_P100-1998", "Central European"},
    {1251, "ibm-5347_P100-1998", "Cyrillic"},
    {1252, "ibm-5348_P100-1997", "Western"},
    {1253, "ibm-5349_P100-1998", "Greek"},
    {1254, "ibm-5350_P100-1998", "Turkish"},
    {1255, "ibm-9447_P100-2002", "Hebrew"},
    {1256, "ibm-9448_X100-2005", "Arabic"},
    {1257, "ibm-9449_P100-2002", "Baltic"},
    {1258, "ibm-5354_P100-1998", "Vietnamese"},
}};

const CodePageInfo* FindCodePage(CodePage cp) {
  auto it = std::find_if(kCodePages.begin(), kCodePages.end(),
                         [cp](const CodePageInfo& i) { return i.cp == cp; });
  return it == kCodePages.end() ? nullptr : &*it;
}

// Every byte sequence the code page does not define reads as U+FFFD, as
// MultiByteToWideChar gives it; ICU's default for some tables is U+001A.
void ToUnicodeReplace(const void*, UConverterToUnicodeArgs* args, const char*,
                      int32_t, UConverterCallbackReason reason,
                      UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  static constexpr UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Every character the code page lacks becomes '?', as WideCharToMultiByte
// gives it; ICU's own substitution drops default-ignorable characters
// (U+200B, U+FFF1, ...) instead.
void FromUnicodeSubstitute(const void*, UConverterFromUnicodeArgs* args,
                           const UChar*, int32_t, UChar32,
                           UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null for an unsupported code page.
Converter OpenConverter(CodePage cp) {
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(info->icu_name, &err));
  if (U_FAILURE(err)) return nullptr;
  ucnv_setFromUCallBack(c.get(), FromUnicodeSubstitute, nullptr, nullptr,
                        nullptr, &err);
  ucnv_setToUCallBack(c.get(), ToUnicodeReplace, nullptr, nullptr, nullptr,
                      &err);
  if (U_FAILURE(err)) return nullptr;
  return c;
}

Converter RequireConverter(CodePage cp) {
  Converter c = OpenConverter(cp);
  if (!c) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
  return c;
}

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
  // Serbian in Latin script, like the other Latin-script Slavic languages.
  if (language == "sr" && modifier == "latin") return 1250;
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

bool IsSupportedCodePage(CodePage cp) { return FindCodePage(cp) != nullptr; }

std::string CodePageLabel(CodePage cp) {
  std::string label = "Code page " + std::to_string(cp);
  if (const CodePageInfo* info = FindCodePage(cp)) {
    label += " (";
    label += info->label;
    label += ")";
  }
  return label;
}

ByteString TextToAnsi(std::u16string_view text, CodePage cp) {
  if (text.empty()) return {};
  Converter c = RequireConverter(cp);
  ByteString out(text.size() * ucnv_getMaxCharSize(c.get()), '\0');
  std::size_t n = WideToAnsi(cp, out.data(), out.size(), text.data(),
                             text.size());
  out.resize(n);
  return out;
}

Text AnsiToText(std::string_view bytes, CodePage cp) {
  bytes = bytes.substr(0, bytes.find('\0'));
  Converter c = RequireConverter(cp);
  if (bytes.empty()) return {};
  // Every code page here yields at most one unit per byte.
  Text out(bytes.size(), u'\0');
  std::size_t n = AnsiToWide(cp, out.data(), out.size(), bytes.data(),
                             bytes.size());
  out.resize(n);
  return out;
}

std::size_t AnsiToWide(CodePage cp, char16_t* out, std::size_t capacity,
                       const char* in, std::size_t count) {
  Converter c = OpenConverter(cp);
  if (!c || count == 0) return 0;
  UChar* target = reinterpret_cast<UChar*>(out);
  UChar* const target_begin = target;
  const char* source = in;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_toUnicode(c.get(), &target, target + capacity, &source, in + count,
                 nullptr, /*flush=*/true, &err);
  if (U_FAILURE(err)) return 0;
  return static_cast<std::size_t>(target - target_begin);
}

std::size_t WideToAnsi(CodePage cp, char* out, std::size_t capacity,
                       const char16_t* in, std::size_t count) {
  Converter c = OpenConverter(cp);
  if (!c || count == 0) return 0;
  char* target = out;
  const UChar* source = reinterpret_cast<const UChar*>(in);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_fromUnicode(c.get(), &target, out + capacity, &source, source + count,
                   nullptr, /*flush=*/true, &err);
  if (U_FAILURE(err)) return 0;
  return static_cast<std::size_t>(target - out);
}

std::u16string_view UpToNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

}  // namespace quorvane
