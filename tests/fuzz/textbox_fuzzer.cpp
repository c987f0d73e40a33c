// TextBuffer and WrapLayout through random edits, widths, undo and redo.
// After every step the buffer must hold what a plain string model holds
// (its undo and redo kept as whole texts), and the layout, kept up to date
// edit by edit as the view keeps it, must equal one laid out afresh from the
// model's string at the same width.
// Input: one byte of flags (bit 0: one line, as an edit box), then steps,
// each an op byte and its arguments:
//   op % 7 == 0  replace: position, length, piece count, pieces, kind
//                (other, typing, deleting, input)
//   op % 7 == 1  undo
//   op % 7 == 2  redo
//   op % 7 == 3  width: one byte, times 3 px (0 wraps only at breaks)
//   op % 7 == 4  setText: piece count, pieces
//   op % 7 == 5  look: a position; the layout answers lineOf and hasLine
//                before laying out the rest, as painting does
//   op % 7 == 6  join: how many of the last steps (1 or 2), the caret
//                after undo and after redo (0: none given)
// A piece byte of 0xF0 or more takes the next two bytes as one UTF-16 unit
// of any value. Missing bytes read as 0.
#include <QFont>
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "textbuffer.h"
#include "textunits.h"
#include "wraplayout.h"

using namespace quorvane;
using fuzz::Check;

namespace {

// Pieces edits are made of: words, blanks, CJK and its punctuation, marks,
// pairs and lone surrogates, every line break, joiners, and what decides a
// paragraph's direction (Arabic, Hebrew, digits).
constexpr const char16_t* kPieces[] = {
    u"a",          u"word",    u"xyzzy",
    u" ",          u"  ",      u"\t",
    u"中",         u"文字",    u"。",
    u"（",         u"）",      u"(",
    u")",          u",",       u".",
    u"\u0301",     u"e\u0301", u"\U0001F600",
    u"\U00020000", u"\xD83D",  u"\xDE00",
    u"\r",         u"\n",      u"\r\n",
    u"\u2028",     u"\u2029",  u"\u0085",
    u"\u00A0",     u"\u200B",  u"\u3000",
    u"-",          u"\u200D",  u"\U0001F1E9\U0001F1EA",
    u"\u200C",     u"\u0628",  u"\u05D0",
    u"42",
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Up to 7 pieces; a piece byte past the table reads the next two bytes as
  // one unit of any value.
  Text pieces() {
    const int count = byte() % 8;
    Text text;
    for (int i = 0; i < count; ++i) {
      const std::size_t piece = byte();
      if (piece < std::size(kPieces)) {
        text += kPieces[piece];
      } else if (piece >= 0xF0) {
        const unsigned high = byte();
        text += static_cast<char16_t>(high << 8 | byte());
      } else {
        text += kPieces[piece % std::size(kPieces)];
      }
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The buffer's history as whole texts: each step the text before and after
// it, what joining needs (its kind, where it starts, how many units it
// inserted, where typing joins it and when it last put units in) and the
// carets it was given.
struct Step {
  Text before;
  Text after;
  EditKind kind;
  qsizetype position;
  qsizetype inserted;
  qsizetype typing_end = -1;
  quint64 stored_at = 0;
  StepCarets carets;
};

struct Model {
  Text text;
  std::vector<Step> undo;
  std::vector<Step> redo;
  quint64 stored = 0;  // edits that put units in
};

const QFont& Font() {
  static const QFont font = [] {
    QFont f;
    f.setPixelSize(12);
    return f;
  }();
  return font;
}

std::vector<VisualLine> AllLines(WrapLayout& layout) {
  std::vector<VisualLine> lines;
  const qsizetype count = layout.lineCount();
  for (qsizetype i = 0; i < count; ++i) lines.push_back(layout.line(i));
  return lines;
}

void CheckLayout(WrapLayout& kept, const Text& text, qreal width, bool single,
                 std::optional<qsizetype> look) {
  WrapLayout fresh;
  fresh.setFont(Font(), nullptr);
  fresh.setWidth(width);
  fresh.setSingleLine(single);
  fresh.setText(&text);
  if (look) {
    // Asked before the rest is laid out, as painting asks.
    const qsizetype line = kept.lineOf(*look);
    Check(line == fresh.lineOf(*look), "lineOf equals a fresh layout's");
    Check(kept.hasLine(line + 1) == fresh.hasLine(line + 1),
          "hasLine equals a fresh layout's");
  }
  const std::vector<VisualLine> want = AllLines(fresh);
  const std::vector<VisualLine> got = AllLines(kept);
  Check(got.size() == want.size(), "line count equals a fresh layout's");
  const auto size = static_cast<qsizetype>(text.size());
  qsizetype next = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    Check(got[i].start == want[i].start && got[i].end == want[i].end &&
              got[i].right_to_left == want[i].right_to_left,
          "lines and their paragraphs' directions equal a fresh layout's");
    // The lines tile the text: each starts where the one before ended, or
    // after the hard break that ended it.
    const VisualLine& line = want[i];
    Check(line.start == next && line.start <= line.end && line.end <= size,
          "lines follow each other");
    next = line.end;
    if (!single && next < size &&
        IsLineBreak(text[static_cast<std::size_t>(next)])) {
      next = AfterLineBreak(text, next);
    }
    // No line starts inside a surrogate pair or a CR LF.
    Check(line.start == 0 || !CrLfAt(text, line.start - 1),
          "no line starts inside a CR LF");
    Check(line.start == 0 || line.start >= size ||
              !(QChar::isLowSurrogate(
                    text[static_cast<std::size_t>(line.start)]) &&
                QChar::isHighSurrogate(
                    text[static_cast<std::size_t>(line.start - 1)])),
          "no line starts inside a surrogate pair");
  }
  Check(next == size, "the lines reach the end of the text");
}

// The buffer's position rules hold at every position.
void CheckPositions(const TextBuffer& buffer) {
  const qsizetype size = buffer.size();
  for (qsizetype p = 0; p <= size; ++p) {
    const qsizetype valid = buffer.validPosition(p);
    Check(buffer.validPosition(valid) == valid, "a valid position stays");
    Check(valid == p || valid == p - 1, "validPosition moves back one unit");
    const qsizetype next = buffer.nextPosition(valid);
    const qsizetype previous = buffer.previousPosition(valid);
    Check(buffer.validPosition(next) == next, "nextPosition is valid");
    Check(buffer.validPosition(previous) == previous,
          "previousPosition is valid");
    Check(valid == size ? next == size : next > valid, "nextPosition moves on");
    Check(valid == 0 ? previous == 0 : previous < valid,
          "previousPosition moves back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Input in(data, size);
  const bool single = (in.byte() & 1) != 0;
  TextBuffer buffer;
  buffer.setMultiLine(!single);
  Model model;
  WrapLayout layout;
  layout.setFont(Font(), nullptr);
  layout.setSingleLine(single);
  layout.setText(&buffer.text());
  qreal width = 0;
  for (int steps = 0; !in.done() && steps < 64; ++steps) {
    std::optional<qsizetype> look;
    const int op = in.byte() % 7;
    switch (op) {
      case 0: {
        const qsizetype bufsize = buffer.size();
        const qsizetype position =
            buffer.validPosition(bufsize == 0 ? 0 : in.byte() % (bufsize + 1));
        qsizetype end = buffer.validPosition(position + in.byte() % 8);
        if (end < position) end = position;
        Text with = buffer.typed(in.pieces());
        const EditKind kind = static_cast<EditKind>(in.byte() % 4);
        const qsizetype length = end - position;
        const auto inserted = static_cast<qsizetype>(with.size());
        const Text removed =
            model.text.substr(static_cast<std::size_t>(position),
                              static_cast<std::size_t>(length));
        const Text before = model.text;
        model.text.replace(static_cast<std::size_t>(position),
                           static_cast<std::size_t>(length), with);
        model.redo.clear();
        Step* last = model.undo.empty() ? nullptr : &model.undo.back();
        // A deletion that takes a paragraph break in a memo joins nothing,
        // and nothing joins it: the model keeps it as another edit.
        const EditKind joins_as =
            kind == EditKind::Deleting && !single &&
                    std::any_of(removed.begin(), removed.end(),
                                IsParagraphBreak)
                ? EditKind::Other
                : kind;
        // Typing right after typing or input joins it while nothing else
        // has put units in since; Delete or Backspace again at the same
        // place joins deleting.
        const bool types_on = kind == EditKind::Typing && length == 0 &&
                              last != nullptr &&
                              last->typing_end == position &&
                              last->stored_at == model.stored;
        if (inserted > 0) ++model.stored;
        const bool deletes_on =
            joins_as == EditKind::Deleting && inserted == 0 &&
            last != nullptr &&
            last->kind == EditKind::Deleting && last->inserted == 0 &&
            (position == last->position || position + length == last->position);
        if (types_on) {
          last->after = model.text;
          last->inserted += inserted;
          last->typing_end += inserted;
          last->stored_at = model.stored;
          if (last->carets.redone >= 0) last->carets.redone += inserted;
        } else if (deletes_on) {
          last->after = model.text;
          last->position = std::min(last->position, position);
        } else {
          const bool typed_on =
              kind == EditKind::Typing || kind == EditKind::Input;
          model.undo.push_back({before, model.text, joins_as, position,
                                inserted,
                                typed_on ? position + inserted : -1,
                                model.stored,
                                {}});
        }
        const std::u16string_view got =
            buffer.replace(position, length, std::move(with), kind);
        Check(got == removed, "replace returns what it removed");
        layout.invalidateFrom(position);
        break;
      }
      case 1:
      case 2: {
        const bool undo = op == 1;
        const Text before = model.text;
        std::vector<Step>& from = undo ? model.undo : model.redo;
        std::vector<Step>& to = undo ? model.redo : model.undo;
        const std::optional<TextEdit> edit =
            undo ? buffer.undo() : buffer.redo();
        Check(edit.has_value() == !from.empty(),
              "undo and redo step exactly when the model has a step");
        if (!edit) break;
        const Step step = std::move(from.back());
        from.pop_back();
        model.text = undo ? step.before : step.after;
        // The edit names the change: `removed` at `position` in the text
        // before it, `inserted` units there in the text after it.
        const auto at = static_cast<std::size_t>(edit->position);
        const std::size_t removed = edit->removed.size();
        const auto inserted = static_cast<std::size_t>(edit->inserted);
        Check(at + removed <= before.size() &&
                  at + inserted <= model.text.size() &&
                  std::u16string_view(before).substr(at, removed) ==
                      edit->removed &&
                  before.substr(0, at) + model.text.substr(at, inserted) +
                          before.substr(at + removed) ==
                      model.text,
              "the step's edit describes the change");
        Check(edit->caret == (step.carets.undone >= 0 && undo
                                  ? step.carets.undone
                              : step.carets.redone >= 0 && !undo
                                  ? step.carets.redone
                                  : edit->position + edit->inserted),
              "a step leaves the caret where it was told to");
        // The opposite step joins no deleting; typing joins it as it
        // joined the step.
        to.push_back({step.before, step.after, EditKind::Other, 0, 0,
                      step.typing_end, step.stored_at, step.carets});
        layout.invalidateFrom(edit->position);
        break;
      }
      case 3:
        width = (in.byte() % 256) * 3.0;
        layout.setWidth(width);
        break;
      case 4: {
        Text text = in.pieces();
        model = Model{text, {}, {}};
        buffer.setText(std::move(text));
        layout.reset();
        break;
      }
      case 5:
        look = buffer.size() == 0 ? 0 : in.byte() % (buffer.size() + 1);
        break;
      case 6: {
        const int count = 1 + in.byte() % 2;
        // Carets anywhere in the texts the step leaves; 0 gives none.
        const auto caret = [&in](const Text& text) -> qsizetype {
          const int b = in.byte();
          return b == 0 ? -1 : (b - 1) % static_cast<int>(text.size() + 1);
        };
        if (model.undo.size() < static_cast<std::size_t>(count)) {
          buffer.joinLast(count, {});
          break;
        }
        Step& first = model.undo[model.undo.size() - count];
        const StepCarets carets{caret(first.before), caret(model.text)};
        if (count == 2) {
          const Step later = std::move(model.undo.back());
          model.undo.pop_back();
          Step& earlier = model.undo.back();
          earlier.after = later.after;
          earlier.kind = EditKind::Other;
          earlier.typing_end = later.typing_end;
          earlier.stored_at = later.stored_at;
        }
        model.undo.back().carets = carets;
        buffer.joinLast(count, carets);
        break;
      }
    }
    Check(buffer.text() == model.text, "the buffer holds the model's text");
    Check(buffer.canUndo() == !model.undo.empty(), "canUndo as the model");
    Check(buffer.canRedo() == !model.redo.empty(), "canRedo as the model");
    CheckLayout(layout, model.text, width, single, look);
  }
  CheckPositions(buffer);
  return 0;
}
