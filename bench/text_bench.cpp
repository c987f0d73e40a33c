// In-process throughput of the Escape and Base64 codecs, and of the steps
// quorvane-cli adds around them (UTF-8 and the code page), so a slow whole
// run can be traced to its step.
//   text_bench --write-data FILE MIB   writes MIB MiB of ASCII text
//   text_bench DATA ESCAPED BASE64     times every step; prints
//                                      "name seconds input-bytes" lines
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quorvane/base64.h"
#include "quorvane/codepage.h"
#include "quorvane/escape.h"
#include "quorvane/utf8.h"

namespace {

using namespace quorvane;

constexpr CodePage kCodePage = 1252;

// Prose-like ASCII: words, punctuation and line breaks, but no "%" or "\",
// so the plain text is also valid input for unescaping.
std::string AsciiText(std::size_t size) {
  const std::string pieces[] = {
      "the ",   "Quick ",  "brown ",   "fox, ",    "jumps ", "over ",
      "a ",     "lazy ",   "dog. ",    "It ",      "said: ", "\"yes\"; ",
      "(maybe) ", "x=1 ",  "{k: [1, 2]} ", "why? ", "it's ", "2024-01-02 ",
      "\n",     "#tag ",   "a&b ",     "done! ",
  };
  const std::size_t count = std::size(pieces);
  std::string text;
  text.reserve(size + 64);
  for (std::size_t i = 1; text.size() < size; i = (i * 11 + 7) % 101) {
    text += pieces[i % count];
  }
  text.resize(size);
  return text;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "text_bench: cannot read %s\n", path);
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// Median of five runs; each run allocates its own result, as a real call
// does, and the result is dropped outside the timed part.
template <typename F>
double MedianSeconds(F&& f) {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto result = f();
    const std::chrono::duration<double> d =
        std::chrono::steady_clock::now() - start;
    times.push_back(d.count());
    if (result.empty()) std::fputs("(empty result)\n", stderr);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

template <typename F>
void Time(const char* name, std::size_t input_bytes, F&& f) {
  std::printf("%s %.4f %zu\n", name, MedianSeconds(f), input_bytes);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--write-data") {
    const std::string text = AsciiText(std::strtoul(argv[3], nullptr, 10) << 20);
    std::ofstream(argv[2], std::ios::binary).write(text.data(), text.size());
    return 0;
  }
  if (argc != 4) {
    std::fputs("usage: text_bench --write-data FILE MIB\n"
               "       text_bench DATA ESCAPED BASE64\n", stderr);
    return 2;
  }
  const std::string data = ReadFile(argv[1]);
  const std::string escaped = ReadFile(argv[2]);
  const std::string b64 = ReadFile(argv[3]);
  const Text text = Widen(data);
  const Text escaped_text = Widen(escaped);
  const Text b64_text = Widen(b64);
  const std::size_t n = data.size();

  if (UnEscapeText(escaped_text) != text ||
      Base64Decode(b64) != data) {
    std::fputs("text_bench: round trip failed\n", stderr);
    return 1;
  }
  // The codecs alone, UTF-16 in and out, as the window calls them.
  Time("EscapeText", n, [&] { return EscapeText(text, kEscapeKeptSet); });
  Time("UnEscapeText(escaped)", escaped.size(),
       [&] { return UnEscapeText(escaped_text); });
  Time("UnEscapeText(plain)", n, [&] { return UnEscapeText(text); });
  Time("Base64Encode(bytes)", n, [&] { return Base64Encode(data); });
  Time("Base64Decode(bytes)", b64.size(), [&] { return Base64Decode(b64); });
  Time("Base64EncodeText", n,
       [&] { return Base64EncodeText(text, kCodePage); });
  Time("Base64DecodeText", b64.size(),
       [&] { return Base64DecodeText(b64_text, kCodePage); });
  // The steps around them.
  Time("TextToAnsi", n, [&] { return TextToAnsi(text, kCodePage); });
  Time("AnsiToText", n, [&] { return AnsiToText(data, kCodePage); });
  Time("Utf8ToUtf16", n, [&] { return Utf8ToUtf16(data); });
  Time("Utf16ToUtf8", n, [&] { return Utf16ToUtf8(text); });
  return 0;
}
