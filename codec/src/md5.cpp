#include "quorvane/md5.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace quorvane {
namespace {

// RFC 1321 section 3.3.
constexpr std::uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe,
                                    0x10325476};

// One read of a file. Big enough that the cost of a read() call vanishes,
// small enough to stay in the L2 cache between the copy and the hash
// (bench/md5_bench.sh measures the choice).
constexpr std::size_t kReadSize = 256 * 1024;

inline std::uint32_t LoadLE(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline void StoreLE(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The four rounds of RFC 1321 section 3.4, each step written out so that the
// compiler sees constant shifts and constants and keeps all in registers.
// Word and constant are added first: they do not wait for the previous step.
// F and G use the usual equivalent forms; G's two halves have no bits in
// common, so they are added one by one and the half without b starts early.
#define QV_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QV_H(x, y, z) ((x) ^ (y) ^ (z))
#define QV_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define QV_STEP(f, a, b, c, d, w, k, s) \
  a += (w) + (k);                       \
  a += f(b, c, d);                      \
  a = std::rotl(a, s) + (b)
#define QV_GSTEP(a, b, c, d, w, k, s) \
  a += (w) + (k) + ((c) & ~(d));      \
  a += (b) & (d);                     \
  a = std::rotl(a, s) + (b)

void Compress(std::uint32_t state[4], const unsigned char* p,
              std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, p += 64) {
    const std::uint32_t x0 = LoadLE(p), x1 = LoadLE(p + 4), x2 = LoadLE(p + 8),
                        x3 = LoadLE(p + 12), x4 = LoadLE(p + 16),
                        x5 = LoadLE(p + 20), x6 = LoadLE(p + 24),
                        x7 = LoadLE(p + 28), x8 = LoadLE(p + 32),
                        x9 = LoadLE(p + 36), x10 = LoadLE(p + 40),
                        x11 = LoadLE(p + 44), x12 = LoadLE(p + 48),
                        x13 = LoadLE(p + 52), x14 = LoadLE(p + 56),
                        x15 = LoadLE(p + 60);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    QV_STEP(QV_F, a, b, c, d, x0, 0xd76aa478, 7);
    QV_STEP(QV_F, d, a, b, c, x1, 0xe8c7b756, 12);
    QV_STEP(QV_F, c, d, a, b, x2, 0x242070db, 17);
    QV_STEP(QV_F, b, c, d, a, x3, 0xc1bdceee, 22);
    QV_STEP(QV_F, a, b, c, d, x4, 0xf57c0faf, 7);
    QV_STEP(QV_F, d, a, b, c, x5, 0x4787c62a, 12);
    QV_STEP(QV_F, c, d, a, b, x6, 0xa8304613, 17);
    QV_STEP(QV_F, b, c, d, a, x7, 0xfd469501, 22);
    QV_STEP(QV_F, a, b, c, d, x8, 0x698098d8, 7);
    QV_STEP(QV_F, d, a, b, c, x9, 0x8b44f7af, 12);
    QV_STEP(QV_F, c, d, a, b, x10, 0xffff5bb1, 17);
    QV_STEP(QV_F, b, c, d, a, x11, 0x895cd7be, 22);
    QV_STEP(QV_F, a, b, c, d, x12, 0x6b901122, 7);
    QV_STEP(QV_F, d, a, b, c, x13, 0xfd987193, 12);
    QV_STEP(QV_F, c, d, a, b, x14, 0xa679438e, 17);
    QV_STEP(QV_F, b, c, d, a, x15, 0x49b40821, 22);

    QV_GSTEP(a, b, c, d, x1, 0xf61e2562, 5);
    QV_GSTEP(d, a, b, c, x6, 0xc040b340, 9);
    QV_GSTEP(c, d, a, b, x11, 0x265e5a51, 14);
    QV_GSTEP(b, c, d, a, x0, 0xe9b6c7aa, 20);
    QV_GSTEP(a, b, c, d, x5, 0xd62f105d, 5);
    QV_GSTEP(d, a, b, c, x10, 0x02441453, 9);
    QV_GSTEP(c, d, a, b, x15, 0xd8a1e681, 14);
    QV_GSTEP(b, c, d, a, x4, 0xe7d3fbc8, 20);
    QV_GSTEP(a, b, c, d, x9, 0x21e1cde6, 5);
    QV_GSTEP(d, a, b, c, x14, 0xc33707d6, 9);
    QV_GSTEP(c, d, a, b, x3, 0xf4d50d87, 14);
    QV_GSTEP(b, c, d, a, x8, 0x455a14ed, 20);
    QV_GSTEP(a, b, c, d, x13, 0xa9e3e905, 5);
    QV_GSTEP(d, a, b, c, x2, 0xfcefa3f8, 9);
    QV_GSTEP(c, d, a, b, x7, 0x676f02d9, 14);
    QV_GSTEP(b, c, d, a, x12, 0x8d2a4c8a, 20);

    QV_STEP(QV_H, a, b, c, d, x5, 0xfffa3942, 4);
    QV_STEP(QV_H, d, a, b, c, x8, 0x8771f681, 11);
    QV_STEP(QV_H, c, d, a, b, x11, 0x6d9d6122, 16);
    QV_STEP(QV_H, b, c, d, a, x14, 0xfde5380c, 23);
    QV_STEP(QV_H, a, b, c, d, x1, 0xa4beea44, 4);
    QV_STEP(QV_H, d, a, b, c, x4, 0x4bdecfa9, 11);
    QV_STEP(QV_H, c, d, a, b, x7, 0xf6bb4b60, 16);
    QV_STEP(QV_H, b, c, d, a, x10, 0xbebfbc70, 23);
    QV_STEP(QV_H, a, b, c, d, x13, 0x289b7ec6, 4);
    QV_STEP(QV_H, d, a, b, c, x0, 0xeaa127fa, 11);
    QV_STEP(QV_H, c, d, a, b, x3, 0xd4ef3085, 16);
    QV_STEP(QV_H, b, c, d, a, x6, 0x04881d05, 23);
    QV_STEP(QV_H, a, b, c, d, x9, 0xd9d4d039, 4);
    QV_STEP(QV_H, d, a, b, c, x12, 0xe6db99e5, 11);
    QV_STEP(QV_H, c, d, a, b, x15, 0x1fa27cf8, 16);
    QV_STEP(QV_H, b, c, d, a, x2, 0xc4ac5665, 23);

    QV_STEP(QV_I, a, b, c, d, x0, 0xf4292244, 6);
    QV_STEP(QV_I, d, a, b, c, x7, 0x432aff97, 10);
    QV_STEP(QV_I, c, d, a, b, x14, 0xab9423a7, 15);
    QV_STEP(QV_I, b, c, d, a, x5, 0xfc93a039, 21);
    QV_STEP(QV_I, a, b, c, d, x12, 0x655b59c3, 6);
    QV_STEP(QV_I, d, a, b, c, x3, 0x8f0ccc92, 10);
    QV_STEP(QV_I, c, d, a, b, x10, 0xffeff47d, 15);
    QV_STEP(QV_I, b, c, d, a, x1, 0x85845dd1, 21);
    QV_STEP(QV_I, a, b, c, d, x8, 0x6fa87e4f, 6);
    QV_STEP(QV_I, d, a, b, c, x15, 0xfe2ce6e0, 10);
    QV_STEP(QV_I, c, d, a, b, x6, 0xa3014314, 15);
    QV_STEP(QV_I, b, c, d, a, x13, 0x4e0811a1, 21);
    QV_STEP(QV_I, a, b, c, d, x4, 0xf7537e82, 6);
    QV_STEP(QV_I, d, a, b, c, x11, 0xbd3af235, 10);
    QV_STEP(QV_I, c, d, a, b, x2, 0x2ad7d2bb, 15);
    QV_STEP(QV_I, b, c, d, a, x9, 0xeb86d391, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef QV_STEP
#undef QV_I
#undef QV_H
#undef QV_GSTEP
#undef QV_F

// Error texts in English whatever LC_MESSAGES says, and without strerror's
// shared buffer, so worker threads may call this.
std::string Reason(int error) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale != locale_t{} ? strerror_l(error, c_locale)
                                : "error " + std::to_string(error);
}

// Why a file of this type is not hashed; empty for a regular file.
std::string NotHashable(mode_t mode) {
  if (S_ISREG(mode)) return {};
  return S_ISDIR(mode) ? Reason(EISDIR) : "not a regular file";
}

MD5FileResult Failed(const std::string& why) {
  return {false, "[cannot read: " + why + "]"};
}

// Closes the descriptor on every way out of MD5File.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

MD5Context::MD5Context()
    : state_{kInit[0], kInit[1], kInit[2], kInit[3]}, block_{} {}

void MD5Context::Update(const void* data, std::size_t length) {
  if (final_) throw std::logic_error("MD5Context::Update after Final");
  if (length == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t used = length_ % 64;
  length_ += length;
  if (used != 0) {
    const std::size_t take = std::min(length, 64 - used);
    std::memcpy(block_ + used, p, take);
    p += take;
    length -= take;
    used += take;
    if (used < 64) return;
    Compress(state_, block_, 1);
  }
  // Whole blocks straight from the caller's memory, no copy.
  Compress(state_, p, length / 64);
  p += length / 64 * 64;
  if (length % 64 != 0) std::memcpy(block_, p, length % 64);
}

MD5Digest MD5Context::Final() {
  if (final_) throw std::logic_error("MD5Context::Final called twice");
  final_ = true;
  // 0x80, zeros up to 56 modulo 64, then the bit count little-endian.
  const std::uint64_t bits = length_ * 8;
  std::size_t used = length_ % 64;
  block_[used++] = 0x80;
  if (used > 56) {
    std::memset(block_ + used, 0, 64 - used);
    Compress(state_, block_, 1);
    used = 0;
  }
  std::memset(block_ + used, 0, 56 - used);
  StoreLE(block_ + 56, static_cast<std::uint32_t>(bits));
  StoreLE(block_ + 60, static_cast<std::uint32_t>(bits >> 32));
  Compress(state_, block_, 1);
  return {state_[0], state_[1], state_[2], state_[3]};
}

MD5Digest MD5Buffer(const void* data, std::uint32_t length) {
  if (data == nullptr) {
    if (length != 0) throw std::invalid_argument("MD5Buffer: null data");
    data = "";
  }
  const std::size_t n =
      length != 0 ? length : std::strlen(static_cast<const char*>(data));
  MD5Context context;
  context.Update(data, n);
  return context.Final();
}

std::string MD5Hex(const MD5Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  unsigned char bytes[16];
  StoreLE(bytes, digest.a);
  StoreLE(bytes + 4, digest.b);
  StoreLE(bytes + 8, digest.c);
  StoreLE(bytes + 12, digest.d);
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

std::string MD5String(const char* text) { return MD5Hex(MD5Buffer(text, 0)); }

MD5FileResult MD5Stream(const MD5Reader& read, std::uint64_t total,
                        const MD5Progress& progress) {
  const auto buffer =
      std::make_unique_for_overwrite<unsigned char[]>(kReadSize);
  MD5Context context;
  std::uint64_t done = 0;
  for (;;) {
    const std::ptrdiff_t n = read(buffer.get(), kReadSize);
    if (n == 0) break;
    if (n < 0) return Failed(Reason(static_cast<int>(-n)));
    if (static_cast<std::size_t>(n) > kReadSize) {
      throw std::length_error("MD5Stream: reader overran its buffer");
    }
    context.Update(buffer.get(), static_cast<std::size_t>(n));
    done += static_cast<std::uint64_t>(n);
    // Once per read: a few hundred calls a second, so a cancel lands at once.
    if (progress && !progress(done, total)) return {false, "[cancelled]"};
  }
  return {true, MD5Hex(context.Final())};
}

MD5FileResult MD5File(const std::string& path, const MD5Progress& progress) {
  if (path.find('\0') != std::string::npos) {
    return Failed("name holds a zero byte");
  }
  // Look before opening: opening a device or a FIFO can block or have
  // effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failed(Reason(errno));
  if (auto why = NotHashable(st.st_mode); !why.empty()) return Failed(why);

  // O_NONBLOCK in case the name was swapped for a FIFO since the stat.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return Failed(Reason(errno));
  if (::fstat(file.fd, &st) != 0) return Failed(Reason(errno));
  if (auto why = NotHashable(st.st_mode); !why.empty()) return Failed(why);
  // Regular files ignore O_NONBLOCK, but some network file systems do not.
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  const auto read_fd = [fd = file.fd](unsigned char* buffer,
                                      std::size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  };
  MD5FileResult result =
      MD5Stream(read_fd, static_cast<std::uint64_t>(st.st_size), progress);
  if (!result.ok) return result;
  // Read to its end, a file cut, grown or written meanwhile gives bytes it
  // never held at any one moment: no digest of those.
  struct stat after {};
  if (::fstat(file.fd, &after) != 0) return Failed(Reason(errno));
  if (after.st_size != st.st_size ||
      after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
    return Failed("file changed while reading");
  }
  return result;
}

}  // namespace quorvane
