// Well-formed UTF-8 checked sixteen bytes at a time, for IsWellFormedUtf8
// where the processor has SSSE3.
#ifndef QUORVANE_CODEC_UTF8_VALIDATE_H
#define QUORVANE_CODEC_UTF8_VALIDATE_H

#include <cstddef>
#include <cstdint>

namespace quorvane::internal {

#ifdef __SSE2__
// True when s[0, n) is well-formed UTF-8 (RFC 3629, Unicode Table 3-7): no
// overlong form, surrogate, value past U+10FFFF, stray continuation or
// sequence cut short, the end included. Needs SSSE3: call it only where
// __builtin_cpu_supports("ssse3").
[[nodiscard]] bool IsWellFormedUtf8Ssse3(const unsigned char* s, std::size_t n);
#endif

}  // namespace quorvane::internal

#endif
