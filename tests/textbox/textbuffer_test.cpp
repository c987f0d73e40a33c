// The text boxes' buffer without any widget: cursor stops, words and lines,
// the undo history with what each step removed.
#include "textbuffer.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "copiedtext.h"
#include "qtext.h"

#include "show_text.h"

namespace quorvane {
namespace {

TextBuffer Holding(std::u16string_view text, bool multi_line = true) {
  TextBuffer buffer;
  buffer.setMultiLine(multi_line);
  buffer.setText(Text(text));
  return buffer;
}

TEST(TextBufferTest, CursorStops) {
  const struct {
    std::u16string_view text;
    bool multi_line;
    qsizetype from;
    qsizetype next, previous, valid;
  } cases[] = {
      // A CR LF is one stop in a memo, two characters on one line.
      {u"a\r\nb", true, 1, 3, 0, 1},
      {u"a\r\nb", true, 3, 4, 1, 3},
      {u"a\r\nb", true, 2, 3, 1, 1},
      {u"a\r\nb", false, 2, 3, 1, 2},
      // A surrogate pair is never split.
      {u"a\U0001F600b", true, 1, 3, 0, 1},
      {u"a\U0001F600b", true, 2, 3, 1, 1},
      {u"a\U0001F600b", true, 3, 4, 1, 3},
      // A combining mark goes with its base.
      {u"e\u0301x", true, 0, 2, 0, 0},
      {u"e\u0301x", true, 2, 3, 0, 2},
      // Out of range is clamped.
      {u"ab", true, 9, 2, 1, 2},
      {u"ab", true, -3, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const TextBuffer buffer = Holding(c.text, c.multi_line);
    const qsizetype from = std::clamp<qsizetype>(c.from, 0, buffer.size());
    EXPECT_EQ(buffer.nextPosition(buffer.validPosition(from)), c.next)
        << "nextPosition(" << Show(c.text) << ", " << c.from << ")";
    EXPECT_EQ(buffer.previousPosition(from), c.previous)
        << "previousPosition(" << Show(c.text) << ", " << c.from << ")";
    EXPECT_EQ(buffer.validPosition(c.from), c.valid)
        << "validPosition(" << Show(c.text) << ", " << c.from << ")";
  }
}

TEST(TextBufferTest, WordsAndLines) {
  const TextBuffer buffer = Holding(u"one two\r\n  three");
  const struct {
    qsizetype at;
    qsizetype next_word, previous_word;
    std::pair<qsizetype, qsizetype> word, line;
  } cases[] = {
      {0, 4, 0, {0, 3}, {0, 9}},
      {5, 7, 4, {4, 7}, {0, 9}},
      // A double-click at a line's end takes the word before it; on blanks
      // it selects nothing, as in the stock memo.
      {7, 9, 4, {4, 7}, {0, 9}},
      {9, 11, 7, {9, 9}, {9, 16}},
      {16, 16, 11, {11, 16}, {9, 16}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buffer.nextWord(c.at), c.next_word) << "nextWord(" << c.at << ")";
    EXPECT_EQ(buffer.previousWord(c.at), c.previous_word)
        << "previousWord(" << c.at << ")";
    EXPECT_EQ(buffer.wordAt(c.at), c.word) << "wordAt(" << c.at << ")";
    EXPECT_EQ(buffer.lineAt(c.at), c.line) << "lineAt(" << c.at << ")";
  }
  // One line holds everything.
  EXPECT_EQ(Holding(u"a\r\nb", false).lineAt(0),
            (std::pair<qsizetype, qsizetype>(0, 4)));
}

TEST(TextBufferTest, BackspaceTakesMarksOneByOneAndBreaksWhole) {
  const struct {
    std::u16string_view text;
    qsizetype from, want;
  } cases[] = {
      {u"e\u0301", 2, 1},
      {u"a\r\n", 3, 1},
      {u"a\U0001F600", 3, 1},
      {u"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Holding(c.text).backspaceFrom(c.from), c.want)
        << "backspaceFrom(" << Show(c.text) << ", " << c.from << ")";
  }
}

TEST(TextBufferTest, UndoRedoGiveWhatTheyRemoved) {
  TextBuffer buffer = Holding(u"hello");
  // Typing joins; a deletion is a step of its own.
  buffer.replace(5, 0, Text(u" "), EditKind::Typing);
  buffer.replace(6, 0, Text(u"w"), EditKind::Typing);
  EXPECT_EQ(Show(buffer.replace(0, 2, Text(), EditKind::Other)), "he");
  EXPECT_EQ(Show(buffer.view()), "llo w");

  // Each step names the units it took out and the ones it put back at
  // `position`; the caret goes after those.
  const struct {
    bool undo;
    const char* removed;
    const char* text;
    qsizetype position;
    qsizetype inserted;
  } steps[] = {
      {true, "", "hello w", 0, 2},
      {true, " w", "hello", 5, 0},
      {false, "", "hello w", 5, 2},
      {false, "he", "llo w", 0, 0},
  };
  for (const auto& step : steps) {
    const char* name = step.undo ? "undo()" : "redo()";
    const auto edit = step.undo ? buffer.undo() : buffer.redo();
    ASSERT_TRUE(edit.has_value()) << name << " before " << step.text;
    EXPECT_EQ(Show(edit->removed), step.removed) << name << " removed";
    EXPECT_EQ(Show(buffer.view()), step.text) << name << " text";
    EXPECT_EQ(edit->position, step.position) << name << " position";
    EXPECT_EQ(edit->inserted, step.inserted) << name << " inserted";
  }
  EXPECT_FALSE(buffer.redo().has_value());

  // Replacing everything keeps the old text for undo.
  EXPECT_EQ(
      Show(buffer.replace(0, buffer.size(), Text(u"new"), EditKind::Other)),
      "llo w");
  const auto whole = buffer.undo();
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(Show(buffer.view()), "llo w");
  EXPECT_EQ(Show(whole->removed), "new");
  EXPECT_EQ(whole->inserted, 5);
  // A new text forgets the history.
  buffer.setText(Text(u"x"));
  EXPECT_FALSE(buffer.canUndo());
  EXPECT_FALSE(buffer.canRedo());
}

// Two steps joined are undone and redone whole, over the span either
// touched, leaving the caret where they were told to.
TEST(TextBufferTest, JoinedStepsGoBackWhole) {
  TextBuffer buffer = Holding(u"abc def");
  buffer.replace(2, 3, Text(), EditKind::Other);
  buffer.replace(3, 1, Text(u"X"), EditKind::Input);
  buffer.joinLast(2, StepCarets{5, 4});
  ASSERT_EQ(Show(buffer.view()), "abeX");
  const struct {
    bool undo;
    const char* text;
    const char* removed;
    qsizetype position, inserted, caret;
  } steps[] = {
      {true, "abc def", "eX", 2, 5, 5},
      {false, "abeX", "c def", 2, 2, 4},
      {true, "abc def", "eX", 2, 5, 5},
  };
  for (const auto& step : steps) {
    const char* name = step.undo ? "undo()" : "redo()";
    const auto edit = step.undo ? buffer.undo() : buffer.redo();
    ASSERT_TRUE(edit.has_value()) << name;
    EXPECT_EQ(Show(buffer.view()), step.text) << name;
    EXPECT_EQ(Show(edit->removed), step.removed) << name;
    EXPECT_EQ(edit->position, step.position) << name;
    EXPECT_EQ(edit->inserted, step.inserted) << name;
    EXPECT_EQ(edit->caret, step.caret) << name;
  }
  EXPECT_FALSE(buffer.canUndo());
}

// Typing joins the input or typing right before it, and only while nothing
// else has put units in since, as the stock memo's history joins only text
// stored one after the other.
TEST(TextBufferTest, TypingJoinsTheLastUnitsPutIn) {
  const struct {
    const char* name;
    std::function<void(TextBuffer&)> edits;
    const char* after_undo;
  } cases[] = {
      {"typing after a paste",
       [](TextBuffer& b) {
         b.replace(0, 0, Text(u"ab"), EditKind::Input);
         b.replace(2, 0, Text(u"c"), EditKind::Typing);
       },
       ""},
      {"a paste after typing",
       [](TextBuffer& b) {
         b.replace(0, 0, Text(u"c"), EditKind::Typing);
         b.replace(1, 0, Text(u"ab"), EditKind::Input);
       },
       "c"},
      {"typing after an undone line break",
       [](TextBuffer& b) {
         b.replace(0, 0, Text(u"x"), EditKind::Typing);
         b.replace(1, 0, Text(u"\r\n"), EditKind::Other);
         b.undo();
         b.replace(1, 0, Text(u"y"), EditKind::Typing);
       },
       "x"},
      {"typing after an undone deletion",
       [](TextBuffer& b) {
         b.replace(0, 0, Text(u"x"), EditKind::Typing);
         b.replace(0, 1, Text(), EditKind::Deleting);
         b.undo();
         b.replace(1, 0, Text(u"y"), EditKind::Typing);
       },
       ""},
  };
  for (const auto& c : cases) {
    TextBuffer buffer = Holding(u"");
    c.edits(buffer);
    buffer.undo();
    EXPECT_EQ(Show(buffer.view()), c.after_undo) << c.name;
  }
}

// Delete, Delete, Delete from after "a" in "ab<break>cd": in a memo a
// paragraph break deleted is an undo step of its own, as the stock memo
// keeps it; U+2028 breaks the line inside its paragraph and joins, as a
// character does there. In an edit box every break is a character.
TEST(TextBufferTest, ADeletedParagraphBreakIsAStepOfItsOwn) {
  const struct {
    std::u16string_view brk;
    bool multi_line;
    std::vector<const char*> undone;  // the text after each undo
  } cases[] = {
      {u"\r\n", true, {"acd", "a\\u000D\\u000Acd", "ab\\u000D\\u000Acd"}},
      {u"\r", true, {"acd", "a\\u000Dcd", "ab\\u000Dcd"}},
      {u"\n", true, {"acd", "a\\u000Acd", "ab\\u000Acd"}},
      {u"\u2029", true, {"acd", "a\\u2029cd", "ab\\u2029cd"}},
      {u"\u0085", true, {"acd", "a\\u0085cd", "ab\\u0085cd"}},
      {u"\u2028", true, {"ab\\u2028cd"}},
      {u"\r\n", false, {"ab\\u000D\\u000Acd"}},
      {u"\n", false, {"ab\\u000Acd"}},
  };
  for (const auto& c : cases) {
    TextBuffer buffer;
    buffer.setMultiLine(c.multi_line);
    buffer.setText(Text(u"ab") + Text(c.brk) + u"cd");
    qsizetype deletes = 0;
    while (buffer.size() > 2 && deletes++ < 4) {
      buffer.replace(1, buffer.nextPosition(1) - 1, Text(),
                     EditKind::Deleting);
    }
    std::vector<std::string> got;
    while (buffer.undo()) got.push_back(Show(buffer.view()));
    EXPECT_EQ(got, std::vector<std::string>(c.undone.begin(), c.undone.end()))
        << Show(c.brk) << (c.multi_line ? " in a memo" : " in an edit box");
  }
}

// Typing and pasting make only LF into the memo's CR LF; copying makes only
// CR LF into LF. Everything else is kept unit for unit.
TEST(TextBufferTest, ExactTextThroughTypingAndCopying) {
  const struct {
    std::u16string_view in;
    std::u16string_view typed_memo;  // typed() in a multi-line buffer
    std::u16string_view copied;      // CopiedText(typed_memo)
  } cases[] = {
      {u"a\rb", u"a\rb", u"a\rb"},
      {u"a\nb", u"a\r\nb", u"a\nb"},
      {u"a\r\nb", u"a\r\nb", u"a\nb"},
      {u"a\n\r\r\nb\n", u"a\r\n\r\r\nb\r\n", u"a\n\r\nb\n"},
      {u"\n", u"\r\n", u"\n"},
      {u"a\u2028b", u"a\u2028b", u"a\u2028b"},
      {u"a\u2029b", u"a\u2029b", u"a\u2029b"},
      {u"a\u0085b", u"a\u0085b", u"a\u0085b"},
      {u"a\U0001F600b", u"a\U0001F600b", u"a\U0001F600b"},
      {u"\xD83D", u"\xD83D", u"\xD83D"},  // a lone surrogate stays
      {std::u16string_view(u"kept\0gone\n", 10), u"kept", u"kept"},
  };
  for (const auto& c : cases) {
    TextBuffer memo;
    EXPECT_EQ(Show(memo.typed(Text(c.in))), Show(c.typed_memo))
        << "typed(" << Show(c.in) << ")";
    EXPECT_EQ(Show(CopiedText(c.typed_memo)), Show(c.copied))
        << "CopiedText(" << Show(c.typed_memo) << ")";
    // An edit box keeps breaks as they come.
    TextBuffer edit;
    edit.setMultiLine(false);
    EXPECT_EQ(Show(edit.typed(Text(c.in))), Show(BeforeNul(c.in)))
        << "single-line typed(" << Show(c.in) << ")";
  }
}

// Every break is one stop in a memo, and words stop at each.
TEST(TextBufferTest, EveryLineBreakIsAStop) {
  for (const char16_t brk : {u'\r', u'\n', u'\u0085', u'\u2028', u'\u2029'}) {
    const Text text = Text(u"ab") + brk + u"cd";
    const TextBuffer buffer = Holding(text);
    EXPECT_EQ(buffer.nextWord(0), 2) << "nextWord(" << Show(text) << ", 0)";
    EXPECT_EQ(buffer.lineAt(4), (std::pair<qsizetype, qsizetype>(3, 5)))
        << "lineAt(" << Show(text) << ", 4)";
    EXPECT_EQ(buffer.backspaceFrom(3), 2) << Show(text);
  }
}

// --- The fast paths against the routes they replaced
// --------------------------

// The routes as they were before pasting and copying got faster: the text
// cut at a scalar search for U+0000, every lone LF counted and made CR LF;
// the clipboard's data a QMimeData holding CopiedText as a QString.
std::u16string_view OldBeforeNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

Text OldTyped(std::u16string_view in, bool multi_line) {
  Text text(OldBeforeNul(in));
  if (!multi_line) return text;
  Text out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

// Random texts thick with what the paths look for: line breaks, U+0000,
// halves of surrogate pairs, and runs long enough for block-wise searches.
Text RandomText(std::mt19937& random) {
  static constexpr char16_t kUnits[] = {
      u'a',   u' ',   u'\r',  u'\n',  u'\0',  u'?',   0xE9, 0x4E2D,
      0xD83D, 0xDE00, 0x2028, 0x2029, 0x0085, 0xFFFD, 0x7F, 0x80};
  std::uniform_int_distribution<int> pick(0, std::size(kUnits) - 1);
  std::uniform_int_distribution<int> length(0, 3);
  // Mostly short texts; some past the search blocks of 16 and 32 units.
  const int sizes[] = {8, 24, 70, 300};
  Text text;
  const int n =
      std::uniform_int_distribution<int>(0, sizes[length(random)])(random);
  const bool plain = random() % 2 == 0;  // long plain runs between the rest
  for (int i = 0; i < n; ++i) {
    text += plain && random() % 4 != 0 ? u'x' : kUnits[pick(random)];
  }
  return text;
}

unsigned Seed() {
  const char* seed = std::getenv("QUORVANE_SEED");
  return seed != nullptr
             ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
             : std::random_device()();
}

// The shortest text left failing by taking out units one at a time.
Text Shrink(Text text, const std::function<bool(std::u16string_view)>& fails) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      Text less = text;
      less.erase(i, 1);
      if (fails(less)) {
        text = std::move(less);
        shorter = true;
        break;
      }
    }
  }
  return text;
}

// Each check on 3000 random texts; a failure names the seed (QUORVANE_SEED
// repeats it) and the shortest text that fails.
void Differ(const char* what,
            const std::function<bool(std::u16string_view)>& fails) {
  const unsigned seed = Seed();
  std::mt19937 random(seed);
  for (int i = 0; i < 3000; ++i) {
    const Text text = RandomText(random);
    if (fails(text)) {
      ADD_FAILURE() << what << " differs from the old route, seed " << seed
                    << ", shortest text \"" << Show(Shrink(text, fails))
                    << "\"";
      return;
    }
  }
}

TEST(TextBufferTest, TypedAsTheOldRoute) {
  Differ("BeforeNul", [](std::u16string_view text) {
    return BeforeNul(text) != OldBeforeNul(text);
  });
  for (const bool multi_line : {true, false}) {
    TextBuffer buffer;
    buffer.setMultiLine(multi_line);
    Differ(multi_line ? "typed (memo)" : "typed (edit box)",
           [&](std::u16string_view text) {
             return buffer.typed(text) != OldTyped(text, multi_line);
           });
  }
}

// What other programs read of a copy (the UTF-8 of text/plain) and what
// this one pastes from it (the QString), as QMimeData::setText offered them:
// read from the box's text, and kept from it before it changes.
TEST(TextBufferTest, CopiedDataAsTheOldRoute) {
  Differ("CopiedMimeData", [](std::u16string_view text) {
    QMimeData old;
    old.setText(ToQString(CopiedText(text)));
    const QString plain = QStringLiteral("text/plain");
    for (const bool kept : {false, true}) {
      // The copy is of units in the middle of the box's text.
      Text box = u"<\r" + Text(text) + u"\n>";
      auto units = std::make_shared<CopiedUnits>(&box, 2, text.size());
      const CopiedMimeData copied(units);
      if (kept) {
        units->keep();
        box.assign(box.size(), u'\r');  // the box's text changes
      }
      // Read twice: the second read is the kept UTF-8.
      if (copied.data(plain) != old.data(plain) ||
          copied.data(plain) != old.data(plain) ||
          copied.text() != old.text() || copied.formats() != old.formats() ||
          copied.hasText() != old.hasText() ||
          copied.hasFormat(QStringLiteral("text/html")) ||
          !copied.data(QStringLiteral("text/html")).isEmpty()) {
        return true;
      }
    }
    return false;
  });
}

}  // namespace
}  // namespace quorvane
