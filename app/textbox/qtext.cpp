/*
 * Copies UTF-16 units to and from QString by reinterpreting pointers, with no re-encoding.
 */
#include "qtext.h"

namespace quorvane {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()),
                 static_cast<qsizetype>(text.size()));
}

Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

QString Slice(std::u16string_view text, qsizetype from, qsizetype to) {
  // A `to` past the end is cut to the text's size; a `from` past it throws.
  return ToQString(text.substr(static_cast<std::size_t>(from),
                               static_cast<std::size_t>(to - from)));
}

}  // namespace quorvane
