#include "icu_converter.h"

#include <unicode/ucnv_cb.h>

#include "codepage_info.h"

namespace quorvane::internal {
namespace {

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

}  // namespace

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

bool IcuToUnicode(UConverter* c, const char* in, std::size_t count,
                  char16_t*& out, char16_t* out_end) {
  ucnv_resetToUnicode(c);
  UChar* target = reinterpret_cast<UChar*>(out);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_toUnicode(c, &target, reinterpret_cast<UChar*>(out_end), &in, in + count,
                 nullptr, /*flush=*/true, &err);
  out = reinterpret_cast<char16_t*>(target);
  return U_SUCCESS(err);
}

bool IcuFromUnicode(UConverter* c, const char16_t* in, std::size_t count,
                    char*& out, char* out_end) {
  ucnv_resetFromUnicode(c);
  const UChar* source = reinterpret_cast<const UChar*>(in);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_fromUnicode(c, &out, out_end, &source, source + count, nullptr,
                   /*flush=*/true, &err);
  return U_SUCCESS(err);
}

}  // namespace quorvane::internal
