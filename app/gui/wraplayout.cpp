/*
 * Breaks a text into visual lines for a given width, laying out no more lines than a query needs.
 * hasLine, lineOf and lineCount run layOutOne until they can answer; each run has breakLine scan
 * from next_ and appends one line to lines_, and next_ turns -1 once the text is used up.
 * Character widths come from AdvanceCache, which measures on first use and forgets them when the
 * font changes. A new text, font or width discards all lines, while invalidateFrom keeps those
 * well before an edit.
 */
#include "wraplayout.h"

#include <QChar>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {
namespace {

// NaN marks an unmeasured slot because 0 is a valid width, as for combining marks. It compares
// unequal even to itself, so test it with isnan.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

constexpr bool IsHardBreak(char16_t c) { return c == u'\n' || c == 0x2028; }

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

// The code point at units[i] and how many units it takes.
inline char32_t CodePointAt(const QChar* units, qsizetype size, qsizetype i,
                            int* length) {
  const char16_t c = units[i].unicode();
  // An unpaired surrogate falls through as a code point of its own with length 1, so a scan moves
  // on even in malformed text.
  if (QChar::isHighSurrogate(c) && i + 1 < size &&
      QChar::isLowSurrogate(units[i + 1].unicode())) {
    *length = 2;
    return QChar::surrogateToUcs4(c, units[i + 1].unicode());
  }
  *length = 1;
  return c;
}

// Where the code point before units[i] starts, not before `start`.
inline qsizetype PreviousStart(const QChar* units, qsizetype start,
                               qsizetype i) {
  if (i - 2 >= start && units[i - 1].isLowSurrogate() &&
      units[i - 2].isHighSurrogate()) {
    return i - 2;
  }
  return i - 1;
}

// Whether a line may break between `before` and `after`.
inline bool BreakBetween(char32_t before, char32_t after) {
  // These bans come first and so win over the wide-character rule: an ideograph followed by U+3002
  // stays joined to it.
  if (IsCloser(after) || IsOpener(before)) return false;
  // In a run of blanks only the place after the last one is a break, so the whole run stays on the
  // line before.
  if (IsBlank(before)) return !IsBlank(after) && !ExtendsCluster(after);
  if (IsBlank(after)) return false;
  return (IsWide(before) || IsWide(after)) && !ExtendsCluster(after);
}

}  // namespace

bool ExtendsCluster(char32_t c) {
  // The joiners U+200C and U+200D are format characters, not marks, so the category test below
  // would miss them.
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0100 && c <= 0xE01EF)) {
    return true;
  }
  const QChar::Category category = QChar::category(c);
  return category == QChar::Mark_NonSpacing ||
         category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

// --- AdvanceCache ----------------------------------------------------------

AdvanceCache::AdvanceCache() : metrics_(QFont()) {}

void AdvanceCache::setFont(const QFont& font, const QPaintDevice* device) {
  metrics_ = QFontMetricsF(font, device);
  for (auto& page : pages_) page.reset();
  astral_.clear();
}

qreal AdvanceCache::advance(char32_t cp) {
  if (cp < 0x10000) {
    // The high byte picks the page and the low byte the slot: U+4E2D is slot 0x2D of page 0x4E.
    // Pages are allocated on first use, so a text in few scripts needs few of them.
    std::unique_ptr<float[]>& page = pages_[cp >> 8];
    if (!page) {
      page = std::make_unique<float[]>(256);
      std::fill_n(page.get(), 256, kUnknown);
    }
    float& known = page[cp & 0xFF];
    if (std::isnan(known)) {
      known = static_cast<float>(
          metrics_.horizontalAdvance(QChar(static_cast<char16_t>(cp))));
    }
    return known;
  }
  const auto found = astral_.constFind(cp);
  if (found != astral_.constEnd()) return *found;
  const float measured =
      static_cast<float>(metrics_.horizontalAdvance(QString::fromUcs4(&cp, 1)));
  astral_.insert(cp, measured);
  return measured;
}

// --- WrapLayout ------------------------------------------------------------

void WrapLayout::setText(const QString* text) {
  // Only the pointer is kept, so the string must outlive its use here, and a change to it must be
  // followed by invalidateFrom or a reset.
  text_ = text;
  reset();
}

void WrapLayout::setFont(const QFont& font, const QPaintDevice* device) {
  advances_.setFont(font, device);
  reset();
}

void WrapLayout::setWidth(qreal width) {
  if (width == width_) return;
  width_ = width;
  reset();
}

void WrapLayout::reset() {
  lines_.clear();
  // Starting at 0 rather than -1 gives even an empty text one line, {0, 0}.
  next_ = 0;
}

void WrapLayout::invalidateFrom(qsizetype position) {
  if (lines_.empty()) return;
  // The line holding `position` among those known; a wrap before it may
  // move too (a word that now fits on the line before).
  const auto after = std::upper_bound(
      lines_.begin(), lines_.end(), position,
      [](qsizetype p, const VisualLine& line) { return p < line.start; });
  std::size_t keep = static_cast<std::size_t>(after - lines_.begin());
  // With lines starting at 0, 10, 20 and 30 and position 25, upper_bound yields 3 and keep becomes
  // 1: layout resumes at 10, the line before the one edited.
  keep = keep >= 2 ? keep - 2 : 0;
  if (keep >= lines_.size()) return;
  // Read before the resize destroys that entry. It also reopens a finished layout, whose next_ was
  // -1.
  next_ = lines_[keep].start;
  lines_.resize(keep);
}

bool WrapLayout::hasLine(qsizetype index) {
  while (static_cast<qsizetype>(lines_.size()) <= index && next_ >= 0) {
    layOutOne();
  }
  return index >= 0 && index < static_cast<qsizetype>(lines_.size());
}

qsizetype WrapLayout::lineCount() {
  while (next_ >= 0) layOutOne();
  return static_cast<qsizetype>(lines_.size());
}

qsizetype WrapLayout::lineOf(qsizetype position) {
  // Lay out until a line starts after `position`, or to the end.
  while (next_ >= 0 && (lines_.empty() || lines_.back().start <= position)) {
    layOutOne();
  }
  const auto after = std::upper_bound(
      lines_.begin(), lines_.end(), position,
      [](qsizetype p, const VisualLine& line) { return p < line.start; });
  return std::max<qsizetype>(0, (after - lines_.begin()) - 1);
}

bool WrapLayout::wrapsAtEnd(qsizetype index) {
  // A wrap consumes no unit, so the next line starts where this one ends; after a hard break it
  // starts one unit further on.
  return hasLine(index + 1) && line(index + 1).start == line(index).end;
}

void WrapLayout::layOutOne() {
  qsizetype next = -1;
  lines_.push_back(breakLine(next_, &next));
  next_ = next;
}

// Returns the line from `start` without its hard break and sets `next` to where the following one
// starts, or -1 at the end of the text. A text ending in a hard break sets `next` to its size,
// which yields a last, empty line.
VisualLine WrapLayout::breakLine(qsizetype start, qsizetype* next) {
  const QChar* units = text_ != nullptr ? text_->constData() : nullptr;
  const qsizetype size = text_ != nullptr ? text_->size() : 0;
  // With a width of 0 or less only hard breaks end a line, and no character is measured.
  const bool wraps = width_ > 0;
  qreal x = 0;
  qsizetype last_break = -1;  // the latest place this line may end
  char32_t before = 0;
  qsizetype i = start;
  while (i < size) {
    const char16_t unit = units[i].unicode();
    if (IsHardBreak(unit)) {
      *next = i + 1;
      return {start, i};
    }
    if (!wraps) {
      ++i;
      continue;
    }
    int length = 1;
    const char32_t cp = CodePointAt(units, size, i, &length);
    // Noted before the width test, so that a break directly before the character that overflows
    // can still be used.
    if (i > start && BreakBetween(before, cp)) last_break = i;
    // A tab reaches to the next multiple of kTabStop from the line start; exactly on a stop it
    // takes a full one.
    const qreal advance =
        cp == u'\t' ? kTabStop - std::fmod(x, kTabStop) : advances_.advance(cp);
    // Blanks may hang past the width. At width 40 with 10 per character, "abcd efgh" keeps its
    // blank on the first line, and 'e' then overflows and breaks at 5. Requiring i > start leaves
    // at least one character on each line.
    if (x + advance > width_ && i > start && !IsBlank(cp)) {
      if (last_break > start) {
        *next = last_break;
        return {start, last_break};
      }
      // No break fits: between two characters, keeping a cluster whole.
      qsizetype cut = i;
      char32_t at = cp;
      // Steps back from a mark to its base: if U+0301 at 5 overflows after 'e' at 4, the cut moves
      // to 4 and both go to the next line.
      while (cut > start && ExtendsCluster(at)) {
        cut = PreviousStart(units, start, cut);
        int back_length = 1;
        at = CodePointAt(units, size, cut, &back_length);
      }
      if (cut <= start) {
        // One cluster wider than the line: it gets the line to itself.
        cut = i + length;
        while (cut < size) {
          int next_length = 1;
          if (!ExtendsCluster(CodePointAt(units, size, cut, &next_length))) {
            break;
          }
          cut += next_length;
        }
        // The hard break right after the cluster is consumed here; otherwise the next line would
        // start on it and show as an extra empty line.
        if (cut < size && IsHardBreak(units[cut].unicode())) {
          *next = cut + 1;
          return {start, cut};
        }
      }
      *next = cut;
      return {start, cut};
    }
    x += advance;
    before = cp;
    i += length;
  }
  *next = -1;
  return {start, size};
}

}  // namespace quorvane
