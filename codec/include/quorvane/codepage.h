// The legacy ("ANSI") code-page layer: which code page stands for the
// system's, and conversions between text and its bytes in that code page.
#ifndef QUORVANE_CODEPAGE_H
#define QUORVANE_CODEPAGE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "quorvane/text.h"

namespace quorvane {

// A Windows code page number, e.g. 936 (GBK) or 1252.
using CodePage = unsigned;

// UTF-8 as a code page, as Windows numbers it; chosen only by the user.
inline constexpr CodePage kUtf8CodePage = 65001;

// The ANSI code page Windows gives a system locale, for a POSIX locale name
// such as "zh_CN.UTF-8" or "sr_RS@latin". "C", "POSIX", "" and any language
// without a legacy code page of its own give 1252.
[[nodiscard]] CodePage AnsiCodePageForLocale(std::string_view locale);

// AnsiCodePageForLocale of the first non-empty of LC_ALL, LC_CTYPE and LANG.
[[nodiscard]] CodePage AnsiCodePageFromEnvironment();

// True for the code pages AnsiCodePageForLocale can give (874, 932, 936,
// 949, 950, 1250-1258) and for 65001 (UTF-8).
[[nodiscard]] bool IsSupportedCodePage(CodePage cp);

// A short label for menus and tooltips: "Code page 936 (GBK)".
[[nodiscard]] std::string CodePageLabel(CodePage cp);

// Converts text to its bytes in `cp`, as WideCharToMultiByte without flags
// does. A character `cp` lacks, and a lone surrogate, becomes '?'; in 65001
// the text is UTF-8 (RFC 3629) and a lone surrogate becomes U+FFFD, as
// Windows' CP_UTF8 gives it. The first call for a code page builds its
// tables (a few milliseconds); later calls only look characters up.
// Throws std::invalid_argument for an unsupported code page.
[[nodiscard]] ByteString TextToAnsi(std::u16string_view text, CodePage cp);

// TextToAnsi(Utf8ToUtf16(utf8), cp), exactly, with no UTF-16 text in
// between (each character decoded and looked up in TextToAnsi's table): how
// a UTF-8 stream's input is read as bytes in `cp`. Throws std::invalid_argument
// for an unsupported code page.
[[nodiscard]] ByteString Utf8ToAnsi(std::string_view utf8, CodePage cp);

// Utf8ToAnsi(utf8, cp), written at the start of `buffer` (grown when it is
// too small, never shrunk, so a buffer used piece after piece is sized and
// cleared once) and returned as a view of it. Throws std::invalid_argument
// for an unsupported code page.
[[nodiscard]] std::string_view Utf8ToAnsiInto(std::string_view utf8,
                                              CodePage cp, ByteString& buffer);

// How many characters of `text` TextToAnsi(text, cp) replaces because `cp`
// lacks them: a surrogate pair counts once, a lone surrogate once; ASCII is
// in every code page. 0 means the bytes hold the text exactly. The first call
// for a code page builds its table (a few milliseconds); later calls only
// look characters up. Throws std::invalid_argument for an unsupported code
// page.
[[nodiscard]] std::size_t CountUnmappable(std::u16string_view text,
                                          CodePage cp);

// Converts bytes in `cp` to text, reading only up to the first zero byte.
// A byte sequence `cp` does not define becomes U+FFFD (in 65001: each
// maximal ill-formed subpart, as Utf8ToUtf16). Shares TextToAnsi's
// tables. Throws std::invalid_argument for an unsupported code page.
[[nodiscard]] Text AnsiToText(std::string_view bytes, CodePage cp);

// Utf16ToUtf8(AnsiToText(bytes, cp)) appended to `out`, exactly, with no
// UTF-16 text in between (AnsiToText's walk writing each unit as UTF-8):
// how a stream's decoded bytes are shown. Reads only up to the first zero byte.
// Throws std::invalid_argument for an unsupported code page.
void AppendAnsiAsUtf8(std::string_view bytes, CodePage cp, ByteString& out);

// For bytes in `cp` that arrive in pieces: the length of `bytes` less a lead
// byte at its end whose second byte has not come yet. AnsiToText of that
// much, then of the rest joined to what follows, gives AnsiToText of the
// whole (bytes without a zero byte). At most one byte is left over; none in
// a single-byte code page; in 65001 up to three (Utf8WholePrefix). Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] std::size_t AnsiWholePrefix(std::string_view bytes, CodePage cp);

namespace internal {

// The ways Utf8ToAnsiInto reads UTF-8 into a table code page, the fastest
// the processor can run picked once: a character at a time (anywhere);
// 64-byte blocks classed by SSE2 lanes and their characters looked up one
// by one (any x86-64); 64-byte blocks whose characters are all decoded,
// looked up (a gather) and written at once (AVX-512 with BW and VBMI2);
// 64-byte blocks whose characters are all decoded at once and looked up
// before any is written (AVX2). All give the same bytes; tests compare
// each with the UTF-16 route.
enum class Utf8ToAnsiRoute { kChars, kSse2, kAvx2, kAvx512 };

// True where this processor can run `route`.
[[nodiscard]] bool CanUtf8ToAnsiBy(Utf8ToAnsiRoute route);

// Utf8ToAnsiInto by `route`, which must be one CanUtf8ToAnsiBy allows.
[[nodiscard]] std::string_view Utf8ToAnsiIntoBy(Utf8ToAnsiRoute route,
                                                std::string_view utf8,
                                                CodePage cp,
                                                ByteString& buffer);

}  // namespace internal
}  // namespace quorvane

#endif
