#include "stock_box.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "qtext.h"
#include "wraplayout.h"

namespace quorvane {
namespace {

// A position in `lf` (LF line breaks) as a position in the same text with
// every LF made CR LF.
qsizetype WithCrLf(const QString& lf, qsizetype position) {
  return position + lf.left(position).count(u'\n');
}

// The position in the LF reading of `text` of `position` in `text`.
qsizetype WithoutCrLf(std::u16string_view text, qsizetype position) {
  qsizetype pairs = 0;
  for (qsizetype i = 0; i + 1 < position; ++i) {
    if (text[static_cast<std::size_t>(i)] == u'\r' &&
        text[static_cast<std::size_t>(i + 1)] == u'\n') {
      ++pairs;
    }
  }
  return position - pairs;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("AR PL UMing CN")});
  font.setPixelSize(12);
  return font;
}

QString Escaped(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else if (c == u'\\' || c == u'"') {
      out += u'\\';
      out += c;
    } else if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
      out += c;
    } else {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
  }
  return out;
}

QString BoxState::describe() const {
  return QStringLiteral("text \"%1\" caret %2 anchor %3 selected \"%4\"")
      .arg(Escaped(text))
      .arg(caret)
      .arg(anchor)
      .arg(Escaped(selected));
}

QPoint StockMemo::rowPoint(int row, int x) const {
  const QPointF offset = contentOffset();
  int seen = 0;
  qreal below = 0;  // the bottom of the last row passed
  qreal height = fontMetrics().height();
  qreal left = document()->documentMargin();
  for (QTextBlock block = firstVisibleBlock(); block.isValid();
       block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const qreal top = box.top() + line.y();
      // Scrolled above: the stock memo scrolls by fractions of a pixel as
      // its rows' heights change, so a row cut less than half is shown.
      if (top + line.height() / 2 < 0) continue;
      height = line.height();
      left = box.left() + line.x();
      below = top + height;
      if (seen++ == row) {
        return QPointF(left + x, top + height / 2).toPoint();
      }
    }
  }
  return QPointF(left + x, below + (row - seen + 0.5) * height).toPoint();
}

bool StockMemo::emptyBelowWhileScrolled() const {
  const QPointF offset = contentOffset();
  if (firstVisibleBlock().blockNumber() == 0 && offset.y() >= 0) return false;
  const QTextBlock last = document()->lastBlock();
  const QTextLayout* layout = last.layout();
  if (layout->lineCount() == 0) return false;
  const QTextLine row = layout->lineAt(layout->lineCount() - 1);
  const qreal bottom = blockBoundingGeometry(last).translated(offset).top() +
                       row.y() + row.height();
  return viewport()->height() - bottom >=
         row.height() + document()->documentMargin();
}

bool StockMemo::unlaidAbove() const {
  const QTextBlock first = firstVisibleBlock();
  for (QTextBlock block = document()->firstBlock();
       block.isValid() && block != first; block = block.next()) {
    if (block.layout()->lineCount() == 0) return true;
  }
  return false;
}

int StockMemo::firstRowShown() const {
  const QTextBlock first = firstVisibleBlock();
  int row = 0;
  for (QTextBlock block = document()->firstBlock();
       block.isValid() && block != first; block = block.next()) {
    row += block.layout()->lineCount();
  }
  if (!first.isValid()) return row;
  const qreal top =
      blockBoundingGeometry(first).translated(contentOffset()).top();
  const QTextLayout* layout = first.layout();
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (top + line.y() + line.height() / 2 >= 0) break;
    ++row;
  }
  return row;
}

int StockMemo::rowsShown() const {
  const qreal height =
      document()->firstBlock().layout()->lineCount() > 0
          ? document()->firstBlock().layout()->lineAt(0).height()
          : fontMetrics().height();
  return static_cast<int>(
      (viewport()->height() - 2 * document()->documentMargin()) / height);
}

void WriteOurs(TextView& ours, const QString& text, qsizetype anchor,
               qsizetype caret) {
  QString held = text;
  if (!ours.isSingleLine()) held.replace(u'\n', QStringLiteral("\r\n"));
  ours.writeText(ToText(held));
  if (ours.isSingleLine()) {
    ours.setSelection(anchor, caret);
  } else {
    ours.setSelection(WithCrLf(text, anchor), WithCrLf(text, caret));
  }
}

std::unique_ptr<QWidget> MakeStockBox(TextView& ours, const QString& text,
                                      qsizetype anchor, qsizetype caret) {
  if (ours.isSingleLine()) {
    auto edit = std::make_unique<StockEdit>();
    edit->setFrame(false);
    edit->setAlignment(ours.alignment());
    edit->setFont(ours.font());
    edit->resize(ours.width(), ours.height());
    edit->setText(text);
    edit->setReadOnly(ours.isReadOnly());
    // Ours drags its selection out, as a QLineEdit does with dragging on.
    edit->setDragEnabled(true);
    if (anchor == caret) {
      edit->setCursorPosition(static_cast<int>(caret));
    } else {
      edit->setSelection(static_cast<int>(anchor),
                         static_cast<int>(caret - anchor));
    }
    return edit;
  }
  auto memo = std::make_unique<StockMemo>();
  memo->setFrameShape(QFrame::NoFrame);
  // Ours has no scroll bars; with them the stock memo would show fewer rows
  // and scroll at other times.
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setFont(ours.font());
  memo->resize(ours.width(), ours.height());
  // The margin ours keeps either side. Ours also keeps a pixel for the
  // caret after the widest row, where the stock memo lays its rows out over
  // its whole view less the margins: its view ends that pixel short, so that
  // lines wrap at the same width (they had wrapped a pixel wider).
  const int width = ours.viewport()->width();
  const qreal margin = (width - 1 - ours.wrapWidth()) / 2;
  memo->document()->setDocumentMargin(margin);
  memo->setViewportMargins(0, 0, qRound(width - ours.wrapWidth() - 2 * margin),
                           0);
  memo->setTabStopDistance(WrapLayout::kTabStop);
  memo->setPlainText(text);
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(static_cast<int>(anchor));
  cursor.setPosition(static_cast<int>(caret), QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  if (ours.isReadOnly()) {
    memo->setReadOnly(true);
    // Without it a read-only QPlainTextEdit's arrow keys only scroll.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                  Qt::TextSelectableByKeyboard);
  }
  return memo;
}

void ShowStockBox(QWidget& stock) {
  stock.show();
  auto* memo = qobject_cast<QPlainTextEdit*>(&stock);
  if (memo == nullptr) return;
  QTextCursor cursor = memo->textCursor();
  const int caret = cursor.position();
  cursor.setPosition(cursor.anchor());
  cursor.setPosition(caret, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

BoxState OurState(const TextView& ours) {
  const std::u16string_view held = ours.readView();
  return {ToQString(held).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
          WithoutCrLf(held, ours.cursorPosition()),
          WithoutCrLf(held, ours.anchorPosition()), ours.selectedText()};
}

BoxState StockState(const QWidget& stock) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&stock)) {
    const qsizetype caret = edit->cursorPosition();
    qsizetype anchor = caret;
    if (edit->hasSelectedText()) {
      anchor = edit->selectionStart() == caret ? edit->selectionEnd()
                                               : edit->selectionStart();
    }
    return {edit->text(), caret, anchor, edit->selectedText()};
  }
  const auto& memo = static_cast<const QPlainTextEdit&>(stock);
  const QTextCursor cursor = memo.textCursor();
  return {memo.toPlainText(), cursor.position(), cursor.anchor(),
          cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n')};
}

void PaintStockBox(QWidget& stock) {
  auto* edit = qobject_cast<QLineEdit*>(&stock);
  if (edit == nullptr) {
    MouseTarget(stock)->repaint();
    return;
  }
  // Its caret rectangle moves with the scroll.
  for (int pass = 0; pass < 3; ++pass) {
    const QRect before = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    edit->repaint();
    if (edit->inputMethodQuery(Qt::ImCursorRectangle).toRect() == before) {
      return;
    }
  }
}

QWidget* MouseTarget(QWidget& stock) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(&stock)) {
    return memo->viewport();
  }
  return &stock;
}

}  // namespace quorvane
