// A single-line text box.
#ifndef QUORVANE_TEXTBOX_EDIT_H
#define QUORVANE_TEXTBOX_EDIT_H

#include <QString>

#include "textview.h"

namespace quorvane {

// A borderless single-line text box without a length limit, as quick with
// megabytes as with a word: a TextView on one line (line breaks kept, shown
// as blanks). readText, writeText (cut at the first U+0000, nothing when
// equal) and the change signal are TextView's. Dropped files are refused.
class Edit : public TextView {
  Q_OBJECT

 public:
  explicit Edit(QWidget* parent);

  // Replaces the text, as writeText.
  void setText(const QString& text);
};

}  // namespace quorvane

#endif
