// In-process throughput of UrlEncode and UrlDecode on 64 MiB of mixed text,
// with the output buffers allocated (and touched) beforehand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"

namespace {

std::string MixedText(std::size_t size) {
  // Words, punctuation, line breaks and CJK, as typed or pasted text is.
  const std::string pieces[] = {
      "the ", "quick ", "brown ", "fox, ", "jumps ", "over-the ", "lazy_dog. ",
      "https://example.org/a?b=c&d=e ", "\r\n", "中文 ", "Grüße ", "100% ",
  };
  std::string text;
  // The last piece can overshoot size, but the longest is well under 64 bytes, so appending never
  // reallocates.
  text.reserve(size + 64);
  for (std::size_t i = 0; text.size() < size; i = (i * 7 + 3) % 12) {
    text += pieces[i];
  }
  // Trims the overshoot to exactly size bytes.
  text.resize(size);
  return text;
}

// Keeps the fastest of five runs, the one least disturbed by other load; f leaves its result in
// captured variables.
template <typename F>
double BestSeconds(F&& f) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> d =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, d.count());
  }
  return best;
}

}  // namespace

int main() {
  using quorvane::UrlCode;
  const std::string text = MixedText(64u << 20);
  // Percent-encoding turns one byte into at most three, and UrlEncodeInto gets no capacity, so
  // this size is the bound. Filling with 1 touches the pages before timing starts.
  std::vector<char> encoded(text.size() * 3, 1);
  std::vector<char> decoded(text.size() * 3, 1);
  std::size_t encoded_size = 0;
  const double enc = BestSeconds(
      [&] { encoded_size = UrlCode::UrlEncodeInto(text, encoded.data()); });
  // Must follow the encode timing, which sets encoded_size.
  const std::string_view encoded_view(encoded.data(), encoded_size);
  std::size_t decoded_size = 0;
  const double dec = BestSeconds([&] {
    decoded_size = UrlCode::UrlDecodeInto(encoded_view, decoded.data());
  });
  const bool round_trip =
      std::string_view(decoded.data(), decoded_size) == text;
  // Decimal gigabytes: 67108864 / 1e9 is about 0.067, so 0.05 s gives 1.34 GB/s.
  const double mib = text.size() / 1e9;
  std::printf("UrlEncode  %6.0f MiB in %.3f s  %.2f GB/s of input\n",
              text.size() / 1048576.0, enc, mib / enc);
  // Decoding is rated on the encoded bytes it reads.
  std::printf("UrlDecode  %6.0f MiB in %.3f s  %.2f GB/s of input\n",
              encoded_size / 1048576.0, dec, encoded_size / 1e9 / dec);
  std::printf("round trip %s\n", round_trip ? "ok" : "FAILED");
  return round_trip ? 0 : 1;
}
