// Each SIMD route of the conversions quorvane-cli spends its time in, forced
// in turn on the same text in one process, side by side pass after pass:
// UTF-8 to a table code page (Utf8ToAnsiIntoBy, 64 KiB pieces into a
// buffer used before) and the Base64 encoder (Base64EncodeBy, pieces of
// 1150 lines, each into a new string). MB/s of input per CPU second,
// median and spread of the passes; a route the processor lacks is left out.
//   route_bench FILE CODEPAGE [PASSES]   (FILE: e.g. the text cli_bench.js
//                                         makes; its first 32 MiB are used)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quorvane/base64.h"
#include "quorvane/codepage.h"

namespace {

using namespace quorvane;

struct Row {
  const char* name;
  std::vector<double> mbs;
};

void Print(const char* what, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    if (r.mbs.empty()) continue;
    const auto [lo, hi] = std::minmax_element(r.mbs.begin(), r.mbs.end());
    std::printf("  %-16s %-8s %7.0f MB/s (%.0f-%.0f)\n", what, r.name,
                bench::Median(r.mbs), *lo, *hi);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: route_bench FILE CODEPAGE [PASSES]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  text.resize(std::min<std::size_t>(text.size(), 32u << 20));
  const auto cp = static_cast<CodePage>(std::atoi(argv[2]));
  const int passes = argc > 3 ? std::atoi(argv[3]) : 7;
  const std::string bytes = Utf8ToAnsi(text, cp);

  using AnsiRoute = internal::Utf8ToAnsiRoute;
  using EncodeRoute = internal::Base64EncodeRoute;
  const std::vector<std::pair<const char*, AnsiRoute>> ansi_routes = {
      {"sse2", AnsiRoute::kSse2}, {"avx2", AnsiRoute::kAvx2},
      {"avx512", AnsiRoute::kAvx512}};
  const std::vector<std::pair<const char*, EncodeRoute>> encode_routes = {
      {"ssse3", EncodeRoute::kSsse3}, {"avx2", EncodeRoute::kAvx2},
      {"avx512", EncodeRoute::kAvx512}};
  std::vector<Row> ansi(ansi_routes.size()), encode(encode_routes.size());
  std::size_t sink = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t k = 0; k < ansi_routes.size(); ++k) {
      ansi[k].name = ansi_routes[k].first;
      if (!internal::CanUtf8ToAnsiBy(ansi_routes[k].second)) continue;
      ByteString buffer;
      constexpr std::size_t kPiece = 64 << 10;
      const double t0 = bench::CpuSeconds();
      for (std::size_t at = 0; at < text.size(); at += kPiece) {
        // Pieces cut between characters, as the streams give them.
        std::size_t end = std::min(text.size(), at + kPiece);
        while (end < text.size() && (text[end] & 0xC0) == 0x80) ++end;
        sink += internal::Utf8ToAnsiIntoBy(
                    ansi_routes[k].second,
                    std::string_view(text).substr(at, end - at), cp, buffer)
                    .size();
        at = end - kPiece;
      }
      ansi[k].mbs.push_back(text.size() / 1e6 /
                            (bench::CpuSeconds() - t0));
    }
    for (std::size_t k = 0; k < encode_routes.size(); ++k) {
      encode[k].name = encode_routes[k].first;
      if (!internal::CanBase64EncodeBy(encode_routes[k].second)) continue;
      constexpr std::size_t kPiece = 1150 * 57;
      const double t0 = bench::CpuSeconds();
      for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        sink += internal::Base64EncodeBy(encode_routes[k].second,
                                         std::string_view(bytes).substr(
                                             at, kPiece))
                    .size();
      }
      encode[k].mbs.push_back(bytes.size() / 1e6 /
                              (bench::CpuSeconds() - t0));
    }
  }
  std::printf("%s in code page %u, %d passes (%zu)\n", argv[1], cp, passes,
              sink % 10);
  Print("utf8-to-ansi", ansi);
  Print("base64-encode", encode);
  return 0;
}
