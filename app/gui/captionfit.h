// Group box captions that always show whole.
#ifndef QUORVANE_GUI_CAPTIONFIT_H
#define QUORVANE_GUI_CAPTIONFIT_H

#include <QFont>
#include <QString>

class QGroupBox;

namespace quorvane {

// True when `box`'s caption, as its style lays it out (Fusion draws it
// bold), ends inside the box.
[[nodiscard]] bool CaptionFits(const QGroupBox& box);

// Sets `box`'s caption to `title` in `font`, and only when it would not fit
// makes the caption's font smaller, a pixel at a time down to 7 pixels. The
// box's children keep `font`: they are given it explicitly.
void SetFittedCaption(QGroupBox& box, const QString& title, const QFont& font);

}  // namespace quorvane

#endif
