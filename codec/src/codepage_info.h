// The code pages this program converts, and what it needs to know of each.
#ifndef QUORVANE_CODEC_CODEPAGE_INFO_H
#define QUORVANE_CODEC_CODEPAGE_INFO_H

#include <algorithm>
#include <array>
#include <string>

#include "quorvane/codepage.h"

namespace quorvane::internal {

// Lead bytes of a double-byte code page: [lo1, hi1] and [lo2, hi2]; none
// for a single-byte one.
struct LeadBytes {
  unsigned char lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 0;
  constexpr bool Contains(unsigned char b) const {
    return (b >= lo1 && b <= hi1) || (b >= lo2 && b <= hi2);
  }
  constexpr bool Any() const { return lo1 <= hi1; }
};

struct CodePageInfo {
  CodePage cp;
  const char* icu_name;
  const char* label;
  LeadBytes lead{};
  constexpr bool DoubleByte() const { return lead.Any(); }
};

// ICU's tables for Windows' code pages. 932 has no Windows table in ICU;
// IBM's 943 is the nearest.
inline constexpr auto kCodePages = std::to_array<CodePageInfo>({
    {874, "windows-874-2000", "Thai"},
    {932, "ibm-943_P15A-2003", "Shift_JIS", {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "windows-936-2000", "GBK", {0x81, 0xFE}},
    {949, "windows-949-2000", "Korean", {0x81, 0xFE}},
    {950, "windows-950-2000", "Big5", {0x81, 0xFE}},
    {1250, "ibm-5346_P100-1998", "Central European"},
    {1251, "ibm-5347_P100-1998", "Cyrillic"},
    {1252, "ibm-5348_P100-1997", "Western"},
    {1253, "ibm-5349_P100-1998", "Greek"},
    {1254, "ibm-5350_P100-1998", "Turkish"},
    {1255, "ibm-9447_P100-2002", "Hebrew"},
    {1256, "ibm-9448_X100-2005", "Arabic"},
    {1257, "ibm-9449_P100-2002", "Baltic"},
    {1258, "ibm-5354_P100-1998", "Vietnamese"},
});

// The entry for `cp`, or null when it is not one of kCodePages (65001 is
// not: UTF-8 needs no table).
constexpr const CodePageInfo* FindCodePage(CodePage cp) {
  const auto* it =
      std::find_if(kCodePages.begin(), kCodePages.end(),
                   [cp](const CodePageInfo& i) { return i.cp == cp; });
  return it == kCodePages.end() ? nullptr : it;
}

// The entry's place in kCodePages.
constexpr std::size_t IndexOf(const CodePageInfo& info) {
  return static_cast<std::size_t>(&info - kCodePages.data());
}

// What every conversion throws for a code page it does not support.
[[noreturn]] void ThrowUnsupported(CodePage cp);

}  // namespace quorvane::internal

#endif
