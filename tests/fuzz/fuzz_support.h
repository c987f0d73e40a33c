// What the fuzz targets share: exactly sized copies of the input, so that
// AddressSanitizer reports any read past its end, and a check that aborts,
// so that libFuzzer keeps the input that broke a property.
#ifndef QUORVANE_FUZZ_SUPPORT_H
#define QUORVANE_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane::fuzz {

// Code pages whose conversions the targets exercise; a selector byte picks
// one with `& 3`.
inline constexpr unsigned kCodePages[4] = {936, 932, 950, 1252};

// Aborts with `what` when `ok` is false.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// A heap copy of exactly `n` units: no terminator, no spare capacity.
template <typename T>
class Exact {
 public:
  // Room for `n` units, for output that must stay within it.
  explicit Exact(std::size_t n) : n_(n), p_(new T[n]) {}
  Exact(const void* data, std::size_t n) : Exact(n) {
    if (n) std::memcpy(p_.get(), data, n * sizeof(T));
  }
  std::basic_string_view<T> view() const { return {p_.get(), n_}; }
  operator std::basic_string_view<T>() const { return view(); }
  const T* data() const { return p_.get(); }
  T* data() { return p_.get(); }
  std::size_t size() const { return n_; }

 private:
  std::size_t n_;
  std::unique_ptr<T[]> p_;
};

using Bytes = Exact<char>;

// The bytes read as UTF-16 code units in host order; an odd last byte is
// dropped.
inline Exact<char16_t> Units(const std::uint8_t* data, std::size_t size) {
  return Exact<char16_t>(data, size / 2);
}

// True when `text` holds no lone surrogate.
inline bool IsWellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 ||
          text[i + 1] > 0xDFFF) {
        return false;
      }
      ++i;
    }
  }
  return true;
}

}  // namespace quorvane::fuzz

#endif
