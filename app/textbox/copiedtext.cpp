#include "copiedtext.h"

#include <QStringView>
#include <cstring>

#include "qtext.h"

namespace quorvane {
namespace {

constexpr QLatin1StringView kTextPlain("text/plain");

// Drops each CR that stands right before an LF, in place.
void DropCrBeforeLf(QByteArray& bytes) {
  char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  char* out = nullptr;  // where kept bytes go once one is dropped
  const char* from = begin;
  for (const char* p = begin;;) {
    p = static_cast<const char*>(
        std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (p == nullptr || p + 1 >= end) break;
    if (p[1] != '\n') {
      ++p;
      continue;
    }
    const auto run = static_cast<std::size_t>(p - from);
    if (out == nullptr) {
      out = begin + run;  // nothing moves before the first CR dropped
    } else {
      std::memmove(out, from, run);
      out += run;
    }
    from = p + 1;  // the LF starts the next run
    p += 2;
  }
  if (out == nullptr) return;
  const auto rest = static_cast<std::size_t>(end - from);
  std::memmove(out, from, rest);
  bytes.truncate(static_cast<qsizetype>(out + rest - begin));
}

}  // namespace

QByteArray CopiedUtf8(std::u16string_view text) {
  QByteArray bytes =
      QStringView(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
  DropCrBeforeLf(bytes);
  return bytes;
}

void CopiedUnits::keep() {
  if (live_ == nullptr) return;
  kept_ = Text(units());
  live_ = nullptr;
}

QString CopiedUnits::text() const { return ToQString(CopiedText(units())); }

const QByteArray& CopiedUnits::utf8() const {
  if (!utf8_) utf8_ = CopiedUtf8(units());
  return *utf8_;
}

bool CopiedMimeData::hasFormat(const QString& mime_type) const {
  return mime_type == kTextPlain;
}

QStringList CopiedMimeData::formats() const { return {QString(kTextPlain)}; }

QVariant CopiedMimeData::retrieveData(const QString& mime_type,
                                      QMetaType type) const {
  if (mime_type != kTextPlain) return {};
  // Other programs read bytes; this program's own paste reads a QString.
  if (type.id() == QMetaType::QByteArray) return copied_->utf8();
  return copied_->text();
}

}  // namespace quorvane
