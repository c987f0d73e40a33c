#include "wraplayout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QChar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "textunits.h"

namespace quorvane {
namespace {

constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

// Blanks a line may break after; U+00A0, U+2007 and U+202F do not break.
constexpr bool IsBlank(char32_t c) {
  return c == u' ' || c == u'\t' || c == 0x3000 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B && c != 0x2007) || c == 0x205F;
}

// Ideographs, kana, Hangul and full-width forms: a line may break on either
// side of each.
constexpr bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Closing punctuation that never starts a line.
constexpr bool IsCloser(char32_t c) {
  switch (c) {
    case u')':
    case u']':
    case u'}':
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case 0x3001:
    case 0x3002:
    case 0x3009:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x3015:
    case 0x30FC:
    case 0xFF01:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0xFF5D:
      return true;
    default:
      return false;
  }
}

// Opening punctuation that never ends a line.
constexpr bool IsOpener(char32_t c) {
  switch (c) {
    case u'(':
    case u'[':
    case u'{':
    case 0x3008:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0x3014:
    case 0xFF08:
    case 0xFF5B:
      return true;
    default:
      return false;
  }
}

// What the line breaker needs to know of a character.
enum CharFlag : std::uint8_t {
  kBlank = 1,     // a line may break after it
  kWide = 2,      // a line may break on either side
  kCloser = 4,    // never starts a line
  kOpener = 8,    // never ends a line
  kExtends = 16,  // joins the character before it
  kHard = 32,     // ends the line
  kTab = 64,
  kSurrogate = 128,  // half of a pair: look at the code point
};

std::uint8_t FlagsOf(char32_t c) {
  std::uint8_t flags = 0;
  if (IsBlank(c)) flags |= kBlank;
  if (IsWide(c)) flags |= kWide;
  if (IsCloser(c)) flags |= kCloser;
  if (IsOpener(c)) flags |= kOpener;
  if (ExtendsCluster(c)) flags |= kExtends;
  if (c == u'\t') flags |= kTab;
  if (c <= 0xFFFF && IsLineBreak(static_cast<char16_t>(c))) flags |= kHard;
  if (c <= 0xFFFF && QChar::isSurrogate(c)) flags |= kSurrogate;
  return flags;
}

// FlagsOf for every unit of the basic plane, worked out once.
const std::uint8_t* BmpFlags() {
  static const auto table = [] {
    auto flags = std::make_unique<std::uint8_t[]>(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) flags[c] = FlagsOf(c);
    return flags;
  }();
  return table.get();
}

// One past the last hard break (IsLineBreak) in [floor, end), or `floor`:
// eight units at a time where the processor can, since a paragraph may run
// for megabytes.
qsizetype AfterLastLineBreak(std::u16string_view text, qsizetype end,
                             qsizetype floor) {
  const char16_t* const units = text.data();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  const __m128i nel = _mm_set1_epi16(0x85);
  // U+2028 and U+2029 differ in the last bit only.
  const __m128i separators = _mm_set1_epi16(0x2028);
  const __m128i last_bit = _mm_set1_epi16(~1);
  while (end - floor >= 8) {
    const __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + end - 8));
    const __m128i breaks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)),
        _mm_or_si128(
            _mm_cmpeq_epi16(block, nel),
            _mm_cmpeq_epi16(_mm_and_si128(block, last_bit), separators)));
    if (_mm_movemask_epi8(breaks) != 0) break;
    end -= 8;
  }
#endif
  while (end > floor && !IsLineBreak(units[end - 1])) --end;
  return end;
}

// Whether a line may break between characters with flags `before` and
// `after`.
inline bool BreakBetween(std::uint8_t before, std::uint8_t after) {
  if ((after & kCloser) || (before & kOpener)) return false;
  if (before & kBlank) return !(after & (kBlank | kExtends));
  if (after & kBlank) return false;
  return ((before | after) & kWide) && !(after & kExtends);
}

}  // namespace

// --- AdvanceCache ----------------------------------------------------------

AdvanceCache::AdvanceCache() : metrics_(QFont()) {}

void AdvanceCache::setFont(const QFont& font, const QPaintDevice* device) {
  metrics_ = QFontMetricsF(font, device);
  for (auto& page : pages_) page.reset();
  astral_.clear();
}

AdvanceCache::Metrics AdvanceCache::measure(char32_t cp) {
  const auto measured = [this](const QString& glyph) {
    return Metrics{static_cast<float>(metrics_.horizontalAdvance(glyph)),
                   static_cast<float>(
                       std::max<qreal>(0, -metrics_.rightBearing(glyph[0])))};
  };
  if (cp < 0x10000) {
    std::unique_ptr<Metrics[]>& page = pages_[cp >> 8];
    if (!page) {
      page = std::make_unique<Metrics[]>(256);
      std::fill_n(page.get(), 256, Metrics{kUnknown, 0});
    }
    Metrics& known = page[cp & 0xFF];
    if (std::isnan(known.advance)) {
      known = measured(QString(QChar(static_cast<char16_t>(cp))));
    }
    return known;
  }
  const auto found = astral_.constFind(cp);
  if (found != astral_.constEnd()) return *found;
  Metrics astral = measured(QString::fromUcs4(&cp, 1));
  astral.overhang = 0;  // rightBearing takes one unit: not known for a pair
  astral_.insert(cp, astral);
  return astral;
}

// --- WrapLayout ------------------------------------------------------------

void WrapLayout::setText(const std::u16string* text) {
  text_ = text;
  reset();
}

void WrapLayout::setFont(const QFont& font, const QPaintDevice* device) {
  advances_.setFont(font, device);
  startAt(start_);
}

void WrapLayout::setWidth(qreal width) {
  if (width == width_) return;
  width_ = width;
  // Paragraphs start where they did: the lines laid out keep their place.
  startAt(start_);
}

void WrapLayout::setSingleLine(bool single) {
  single_line_ = single;
  reset();
}

void WrapLayout::reset() {
  if (first_ != 0 || start_ != 0) ++numbering_;
  first_ = 0;
  startAt(0);
}

void WrapLayout::startAt(qsizetype start) {
  lines_.clear();
  reach_.clear();
  start_ = next_ = start;
}

std::u16string_view WrapLayout::units() const {
  return text_ != nullptr ? std::u16string_view(*text_) : std::u16string_view();
}

qsizetype WrapLayout::paragraphStart(qsizetype position,
                                     qsizetype floor) const {
  if (single_line_) return 0;
  const std::u16string_view text = units();
  qsizetype i =
      std::clamp<qsizetype>(position, 0, static_cast<qsizetype>(text.size()));
  i = AfterLastLineBreak(text, i, floor);
  // A position between a CR and its LF: the paragraph starts after both.
  return i > floor ? AfterLineBreak(text, i - 1) : floor;
}

void WrapLayout::invalidateFrom(qsizetype position) {
  if (start_ > 0 && position <= start_) {
    // The edit may have moved or changed the break before the lines laid
    // out: start again from the edit's paragraph.
    const qsizetype start = paragraphStart(position);
    if (start != start_) ++numbering_;
    startAt(start);
    return;
  }
  // The first line whose break looked at `position` or later; reach_ never
  // falls, so the lines before it saw only units the edit left alone.
  const auto first = std::upper_bound(reach_.begin(), reach_.end(), position);
  const auto keep = static_cast<std::size_t>(first - reach_.begin());
  if (keep >= lines_.size()) return;
  next_ = lines_[keep].start;
  lines_.resize(keep);
  reach_.resize(keep);
}

bool WrapLayout::hasLine(qsizetype index) {
  while (index < first_ && layOutBefore()) {
  }
  while (index - first_ >= static_cast<qsizetype>(lines_.size()) &&
         next_ >= 0) {
    layOutOne();
  }
  return index >= first_ &&
         index - first_ < static_cast<qsizetype>(lines_.size());
}

qsizetype WrapLayout::clampLine(qsizetype index) {
  if (hasLine(index)) return index;
  // hasLine laid out to the text's start or end, whichever `index` is past.
  return index < first_ ? first_
                        : first_ + static_cast<qsizetype>(lines_.size()) - 1;
}

qsizetype WrapLayout::firstLine() {
  while (layOutBefore()) {
  }
  return first_;
}

qsizetype WrapLayout::lineCount() {
  while (layOutBefore()) {
  }
  while (next_ >= 0) layOutOne();
  return static_cast<qsizetype>(lines_.size());
}

qsizetype WrapLayout::lineOf(qsizetype position) {
  while (position < start_ && layOutBefore()) {
  }
  // Lay out until a line starts after `position`, or to the end.
  while (next_ >= 0 && (lines_.empty() || lines_.back().start <= position)) {
    layOutOne();
  }
  const auto after = std::upper_bound(
      lines_.begin(), lines_.end(), position,
      [](qsizetype p, const VisualLine& line) { return p < line.start; });
  return first_ + std::max<qsizetype>(0, (after - lines_.begin()) - 1);
}

bool WrapLayout::wrapsAtEnd(qsizetype index) {
  return hasLine(index + 1) && line(index + 1).start == line(index).end;
}

WrapLayout::Jump WrapLayout::jumpToward(qsizetype position, qsizetype lines) {
  const std::u16string_view text = units();
  position =
      std::clamp<qsizetype>(position, 0, static_cast<qsizetype>(text.size()));
  if (single_line_) return Jump::kNone;
  if (position < start_ - kFar) {
    startAt(paragraphStart(position));
    ++numbering_;
    return Jump::kBack;
  }
  // Near enough, the look back for the paragraph's start is not worth it;
  // it looks no further back than it would jump.
  if (next_ < 0 || position - next_ <= kFar) return Jump::kNone;
  const qsizetype start = paragraphStart(position, next_ + kFar);
  if (start - next_ <= kFar) return Jump::kNone;
  // At least `lines` hard breaks after the lines laid out, or the jump
  // could land where laying out on would not have scrolled.
  qsizetype breaks = 0;
  for (qsizetype i = start - 1; i >= next_ && breaks < lines; --i) {
    // A CR LF is one break, counted at its LF.
    breaks +=
        IsLineBreak(text[static_cast<std::size_t>(i)]) && !CrLfAt(text, i);
  }
  if (breaks < lines) return Jump::kNone;
  // Numbered on past the lines laid out, as if the gap held `lines` lines.
  first_ += static_cast<qsizetype>(lines_.size()) + lines;
  startAt(start);
  ++numbering_;
  return Jump::kForward;
}

bool WrapLayout::directionAt(qsizetype start, qsizetype* reach) const {
  if (single_line_) {
    *reach = 0;
    return false;
  }
  const std::u16string_view text = units();
  // Back to the paragraph's start eight units at a time (a far caret may
  // sit megabytes into a paragraph); U+2028 ends a line, not a paragraph.
  qsizetype from = AfterLastLineBreak(text, start, 0);
  while (from > 0 && text[static_cast<std::size_t>(from - 1)] == 0x2028) {
    from = AfterLastLineBreak(text, from - 1, 0);
  }
  return ParagraphReadsRightToLeft(text, from, reach);
}

void WrapLayout::layOutOne() {
  qsizetype next = -1;
  qsizetype reach = 0;
  VisualLine line = breakLine(next_, &next, &reach);
  const std::u16string_view text = units();
  if (!lines_.empty() &&
      (lines_.back().end == line.start ||
       text[static_cast<std::size_t>(lines_.back().end)] == 0x2028)) {
    // Wrapped, or after U+2028: the same paragraph.
    line.right_to_left = lines_.back().right_to_left;
  } else {
    qsizetype read = 0;
    line.right_to_left = directionAt(line.start, &read);
    reach = std::max(reach, read);
  }
  lines_.push_back(line);
  reach_.push_back(reach_.empty() ? reach : std::max(reach, reach_.back()));
  next_ = next;
}

bool WrapLayout::layOutBefore() {
  if (start_ <= 0) return false;
  const std::u16string_view text = units();
  // The break ending the paragraph before; its CR when a CR LF.
  qsizetype end = start_ - 1;
  if (end > 0 && CrLfAt(text, end - 1)) --end;
  const qsizetype start = paragraphStart(end);
  std::vector<VisualLine> lines;
  std::vector<qsizetype> reaches;
  for (qsizetype at = start; at != start_;) {
    qsizetype next = -1;
    qsizetype reach = 0;
    lines.push_back(breakLine(at, &next, &reach));
    reaches.push_back(reaches.empty() ? reach
                                      : std::max(reach, reaches.back()));
    if (next <= at || next > start_) {
      // Not a paragraph's lines after all: lay out from its start instead.
      startAt(start);
      ++numbering_;
      return true;
    }
    at = next;
  }
  // Their paragraph's direction: the lines after them tell it when U+2028
  // is all that parts them (and then what it read counts for them too).
  qsizetype read = 0;
  bool right_to_left = false;
  if (!lines_.empty() && text[static_cast<std::size_t>(end)] == 0x2028) {
    right_to_left = lines_.front().right_to_left;
    read = reach_.front();
  } else {
    right_to_left = directionAt(start, &read);
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k].right_to_left = right_to_left;
    reaches[k] = std::max(reaches[k], read);
  }
  // Their reach ends at the first line laid out, whose own reach is past
  // its start: the running maximum after them stands.
  for (std::size_t k = 0; k < reach_.size() && reach_[k] < reaches.back();
       ++k) {
    reach_[k] = reaches.back();
  }
  lines_.insert(lines_.begin(), lines.begin(), lines.end());
  reach_.insert(reach_.begin(), reaches.begin(), reaches.end());
  first_ -= static_cast<qsizetype>(lines.size());
  start_ = start;
  return true;
}

VisualLine WrapLayout::breakLine(qsizetype start, qsizetype* next,
                                 qsizetype* reach) {
  const std::u16string_view units = this->units();
  const auto size = static_cast<qsizetype>(units.size());
  // A hard break at i: CR looks at the unit after it for an LF.
  const auto hard_break = [&](qsizetype i) {
    *next = AfterLineBreak(units, i);
    *reach = units[i] == u'\r' ? i + 2 : i + 1;
    return VisualLine{start, i};
  };
  // The last line looked at the end of the text.
  const auto to_end = [&] {
    *next = -1;
    *reach = size + 1;
    return VisualLine{start, size};
  };
  if (single_line_) return to_end();
  if (width_ <= 0) {
    qsizetype i = start;
    while (i < size && !IsLineBreak(units[i])) ++i;
    return i < size ? hard_break(i) : to_end();
  }
  const std::uint8_t* bmp_flags = BmpFlags();
  qreal x = 0;
  qsizetype last_break = -1;  // the latest place this line may end
  std::uint8_t before = 0;
  qsizetype i = start;
  while (i < size) {
    const char16_t unit = units[i];
    std::uint8_t flags = bmp_flags[unit];
    int length = 1;
    char32_t cp = unit;
    if (flags != 0) {
      if (flags & kHard) return hard_break(i);
      if (flags & kSurrogate) {
        cp = CodePointAt(units, i, &length);
        if (length == 2) flags = FlagsOf(cp);
      }
      if (i > start && BreakBetween(before, flags)) last_break = i;
    } else if (before & (kBlank | kWide)) {
      // A plain character after a blank or a wide one: a break may come.
      if (i > start && BreakBetween(before, flags)) last_break = i;
    }
    const AdvanceCache::Metrics metrics = advances_.metricsOf(cp);
    const qreal advance =
        (flags & kTab) ? kTabStop - std::fmod(x, kTabStop) : metrics.advance;
    if (x + advance + metrics.overhang > width_ && i > start &&
        !(flags & kBlank)) {
      // A lone high surrogate looked at the unit after it for a pair.
      *reach = i + length + (length == 1 && QChar::isHighSurrogate(unit));
      if (last_break > start) {
        *next = last_break;
        return {start, last_break};
      }
      return breakInside(start, i, length, next, reach);
    }
    x += advance;
    before = flags;
    i += length;
  }
  return to_end();
}

VisualLine WrapLayout::breakInside(qsizetype start, qsizetype i, int length,
                                   qsizetype* next, qsizetype* reach) {
  // No break fits: between two characters, keeping a cluster whole.
  const std::u16string_view units = this->units();
  const auto size = static_cast<qsizetype>(units.size());
  qsizetype cut = i;
  while (cut > start && ExtendsCluster(CodePointAt(units, cut))) {
    cut = PreviousCodePoint(units, cut, start);
  }
  if (cut <= start) {
    // One cluster wider than the line: it gets the line to itself, and
    // what follows it was looked at (marks, a pair, a break, the end).
    cut = i + length;
    while (cut < size) {
      int next_length = 1;
      if (!ExtendsCluster(CodePointAt(units, cut, &next_length))) {
        break;
      }
      cut += next_length;
    }
    *reach = std::max(*reach, cut + 2);
    if (cut < size && IsLineBreak(units[cut])) {
      *next = AfterLineBreak(units, cut);
      return {start, cut};
    }
  }
  *next = cut;
  return {start, cut};
}

}  // namespace quorvane
