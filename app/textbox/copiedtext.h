// A text box's copied selection as the clipboard and the X11 selection hold
// it: the selected units kept as they were, turned into what other programs
// read only when one of them asks, and only once.
#ifndef QUORVANE_TEXTBOX_COPIEDTEXT_H
#define QUORVANE_TEXTBOX_COPIEDTEXT_H

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

#include "textbuffer.h"

namespace quorvane {

// CopiedText(text) as UTF-8, byte for byte what QString::toUtf8 makes of it
// (a lone surrogate as Qt writes one), in one conversion: the units go to
// UTF-8 first and each CR before an LF is dropped from the bytes, which is
// the same, as no other character's UTF-8 holds the byte of a CR or an LF.
[[nodiscard]] QByteArray CopiedUtf8(std::u16string_view text);

// The units of one copy, shared by the clipboard's and the X11 selection's
// data. They are read from the box's own text until keep() is called, which
// its owner does before that text changes or goes. The text other programs
// read (text/plain: CopiedText, or its UTF-8) is built when first asked for;
// the UTF-8, which is what X11 programs ask for, is then kept for every
// later request.
class CopiedUnits {
 public:
  // Units [start, start + length) of `*text`, which must stay unchanged
  // until keep().
  CopiedUnits(const Text* text, std::size_t start, std::size_t length)
      : live_(text), start_(start), length_(length) {}
  CopiedUnits(const CopiedUnits&) = delete;
  CopiedUnits& operator=(const CopiedUnits&) = delete;

  // Takes the units over as they are now; later changes to the text they
  // were read from do not reach them.
  void keep();
  [[nodiscard]] std::u16string_view units() const {
    return live_ != nullptr
               ? std::u16string_view(*live_).substr(start_, length_)
               : std::u16string_view(kept_);
  }
  [[nodiscard]] QString text() const;
  [[nodiscard]] const QByteArray& utf8() const;

 private:
  const Text* live_;
  std::size_t start_;
  std::size_t length_;
  Text kept_;
  mutable std::optional<QByteArray> utf8_;
};

// Clipboard data offering `copied` as text/plain, as QMimeData::setText
// offers a QString: the same format, the same QString and the same UTF-8,
// built only when read.
class CopiedMimeData : public QMimeData {
 public:
  explicit CopiedMimeData(std::shared_ptr<const CopiedUnits> copied)
      : copied_(std::move(copied)) {}

  [[nodiscard]] bool hasFormat(const QString& mime_type) const override;
  [[nodiscard]] QStringList formats() const override;

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& mime_type,
                                      QMetaType type) const override;

 private:
  std::shared_ptr<const CopiedUnits> copied_;
};

}  // namespace quorvane

#endif
