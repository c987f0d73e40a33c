// MD5 message digest (RFC 1321) of memory, streams and files.
#ifndef QUORVANE_MD5_H
#define QUORVANE_MD5_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvane {

// The chaining state A, B, C, D after the last block. Stored as four
// little-endian words in this order, its 16 bytes are the RFC 1321 digest.
struct MD5Digest {
  std::uint32_t a, b, c, d;
  friend bool operator==(const MD5Digest&, const MD5Digest&) = default;
};

// Incremental MD5 for input that arrives in pieces of any size.
class MD5Context {
 public:
  MD5Context();
  void Update(const void* data, std::size_t length);
  // Pads, processes the last block(s) and returns the digest. The context
  // must not be updated afterwards.
  [[nodiscard]] MD5Digest Final();

 private:
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes so far
  unsigned char block_[64];
};

// MD5 of `length` bytes at `data`. A length of 0 means the bytes up to, not
// including, the first zero byte, so a C string can be passed as it is.
[[nodiscard]] MD5Digest MD5Buffer(const void* data, std::uint32_t length);

// The digest as 32 lowercase hex digits, in RFC 1321 byte order (the form
// its test suite and md5sum print).
[[nodiscard]] std::string MD5Hex(const MD5Digest& digest);

// MD5Hex of MD5Buffer(text, 0): the digest of a zero-terminated string.
[[nodiscard]] std::string MD5String(const char* text);

// Called while a file is hashed with the bytes done so far and the file's
// size; returning false stops the digest (the result is then an error).
using MD5Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// What hashing a file gave: the 32-digit digest, or a short error text in
// brackets (never 32 hex digits), e.g. "[cannot read: Permission denied]".
struct MD5FileResult {
  bool ok = false;
  std::string text;
};

// MD5 of a file's bytes. The path is used as given (file-system bytes, not
// converted). Opens without blocking and hashes regular files only: a
// missing file, a directory, a FIFO, a socket or a device gives an error
// result, and so does a read that fails part-way; end of file and a read
// error are told apart. Memory use does not grow with the file.
[[nodiscard]] MD5FileResult MD5File(const std::string& path,
                                    const MD5Progress& progress = {});

}  // namespace quorvane

#endif
