// What accessibility tools (screen readers, over AT-SPI on the desktop) see
// of a TextView: a text field with its text, caret and selection.
#ifndef QUORVANE_TEXTBOX_TEXTVIEWACCESSIBLE_H
#define QUORVANE_TEXTBOX_TEXTVIEWACCESSIBLE_H

namespace quorvane {

// Makes Qt's accessibility describe every TextView as an editable text field
// (read-only when the view is). Once per process, before the first window;
// calling it again does nothing.
void InstallTextViewAccessibility();

}  // namespace quorvane

#endif
