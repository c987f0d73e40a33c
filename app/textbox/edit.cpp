/*
 * Puts a TextView on one line and feeds it QString text.
 */
#include "edit.h"

#include "qtext.h"

namespace quorvane {

Edit::Edit(QWidget* parent) : TextView(parent) { setSingleLine(true); }

void Edit::setText(const QString& text) { writeText(ToText(text)); }

}  // namespace quorvane
