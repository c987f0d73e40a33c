// In-process MD5 figures, in CPU time (bench/md5_bench.sh runs them beside
// other tools):
//   md5_bench string       MD5String on 1 MiB
//   md5_bench memory S     hashing speed from memory for S seconds
//   md5_bench reads FILE   read() + hash through buffers of several sizes
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quorvane/md5.h"

using namespace quorvane::bench;

namespace {

// Times are CPU seconds of the process (CpuSeconds): other jobs on a shared
// machine slow the wall clock but not this.
double Seconds(double since) { return CpuSeconds() - since; }

// Deterministic, non-zero content so MD5String sees the whole length.
std::string Filler(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + i % 251);
  return s;
}

void StringOneMiB() {
  const std::string text = Filler(1 << 20);
  std::vector<double> ms;
  std::string digest;
  for (int run = 0; run < 31; ++run) {
    const auto t = CpuSeconds();
    digest = quorvane::MD5String(text.c_str());
    ms.push_back(Seconds(t) * 1e3);
  }
  std::printf("MD5String on 1 MiB: median %.3f ms (target <= 2 ms) [%s]\n",
              Median(ms), digest.c_str());
}

// 16 KiB hashed over and over: the figure `openssl speed -bytes 16384 md5`
// gives for its own code.
void FromMemory(double seconds) {
  const std::string data = Filler(16 << 10);
  quorvane::MD5Context context;
  std::uint64_t bytes = 0;
  const auto t = CpuSeconds();
  double s = 0;
  while ((s = Seconds(t)) < seconds) {
    for (int i = 0; i < 64; ++i) context.Update(data.data(), data.size());
    bytes += 64 * data.size();
  }
  (void)context.Final();
  std::printf("MD5Context from memory (16 KiB blocks): %.0f MB/s\n",
              bytes / s / 1e6);
}

// read() + Update with one buffer of `size` bytes, as MD5File does.
double ReadSpeed(const char* path, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto buffer = std::make_unique<unsigned char[]>(size);
  quorvane::MD5Context context;
  std::uint64_t total = 0;
  const auto t = CpuSeconds();
  for (ssize_t n; (n = ::read(fd, buffer.get(), size)) > 0;) {
    context.Update(buffer.get(), static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
  }
  (void)context.Final();
  const double s = Seconds(t);
  ::close(fd);
  return total / s / 1e6;
}

void ReadSizes(const char* path) {
  constexpr std::size_t kSizes[] = {4096, 64 << 10, 256 << 10, 1 << 20,
                                    4 << 20};
  std::printf("read size sweep on %s (median of 5, page cache warm):\n",
              path);
  (void)ReadSpeed(path, 1 << 20);  // warm the page cache
  for (const std::size_t size : kSizes) {
    std::vector<double> mbs;
    for (int run = 0; run < 5; ++run) mbs.push_back(ReadSpeed(path, size));
    std::printf("  %7zu bytes: %.0f MB/s\n", size, Median(mbs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "string" && argc == 2) {
    StringOneMiB();
  } else if (mode == "memory" && argc == 3) {
    FromMemory(std::atof(argv[2]));
  } else if (mode == "reads" && argc == 3) {
    ReadSizes(argv[2]);
  } else {
    std::fprintf(stderr, "usage: md5_bench string | memory SECONDS | reads FILE\n");
    return 2;
  }
  return 0;
}
