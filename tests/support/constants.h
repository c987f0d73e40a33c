// Values several tests and benchmarks compare against.
#ifndef QUORVANE_TESTS_SUPPORT_CONSTANTS_H
#define QUORVANE_TESTS_SUPPORT_CONSTANTS_H

#include "quorvane/codepage.h"

namespace quorvane {

// GBK, pinned so the pages' examples hold whatever the machine's locale.
inline constexpr CodePage kGbk = 936;

// MD5 of the empty string (RFC 1321, appendix A.5).
inline constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

}  // namespace quorvane

#endif
