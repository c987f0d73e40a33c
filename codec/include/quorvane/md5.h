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

// Incremental MD5 for input that arrives in pieces of any size: the digest
// does not depend on how the input is split.
class MD5Context {
 public:
  MD5Context();
  // Adds `length` bytes at `data` (which may be null when length is 0).
  // Throws std::logic_error after Final.
  void Update(const void* data, std::size_t length);
  // Pads as RFC 1321 section 3 says, processes the last block(s) and returns
  // the digest. The padding ends the message: a second Final, or an Update
  // after it, throws std::logic_error instead of hashing the padding as data.
  [[nodiscard]] MD5Digest Final();

 private:
  bool final_ = false;
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes so far
  unsigned char block_[64];
};

// MD5 (RFC 1321) of `length` bytes at `data`. A length of 0 means the bytes
// up to, not including, the first zero byte, so a C string can be passed as
// it is. A null `data` reads as the empty string; with a length other than 0
// it throws std::invalid_argument.
[[nodiscard]] MD5Digest MD5Buffer(const void* data, std::uint32_t length);

// The digest as 32 lowercase hex digits, in RFC 1321 byte order (the form
// its test suite and md5sum print), leading zeros kept.
[[nodiscard]] std::string MD5Hex(const MD5Digest& digest);

// MD5Hex of MD5Buffer(text, 0): the digest of a zero-terminated string.
[[nodiscard]] std::string MD5String(const char* text);

// Called after every read while a file is hashed, with the bytes done so far
// and the file's size; returning false stops the digest (the result is then
// "[cancelled]"). Runs on the hashing thread. `done` can pass `total` for a
// file whose size is not known in advance (those in /proc give 0).
using MD5Progress =
    std::function<bool(std::uint64_t done, std::uint64_t total)>;

// What hashing a file gave: the 32-digit digest, or a short error text in
// brackets (never 32 hex digits), e.g. "[cannot read: Permission denied]".
struct MD5FileResult {
  bool ok = false;
  std::string text;
};

// Fills up to `size` bytes at `buffer`. Returns the number of bytes read,
// 0 at the end of the input, or a negative errno value when reading failed.
using MD5Reader =
    std::function<std::ptrdiff_t(unsigned char* buffer, std::size_t size)>;

// MD5 of everything `read` gives until it reports the end. `total` is only
// passed on to `progress`, which is called after every read. A failed read
// gives "[cannot read: <reason>]", never the digest of the bytes so far;
// progress returning false gives "[cancelled]". Reads into one buffer of
// fixed size, so memory use does not grow with the input.
[[nodiscard]] MD5FileResult MD5Stream(const MD5Reader& read,
                                      std::uint64_t total,
                                      const MD5Progress& progress = {});

// MD5 of a file's bytes. The path is used as given (file-system bytes, not
// converted). Opens without blocking and hashes regular files only: a
// missing file, a directory, a FIFO, a socket or a device gives an error
// result, and so does a read that fails part-way; end of file and a read
// error are told apart. A file whose size or modification time differs at
// the end from when it was opened (cut, grown or written while read) gives
// "[cannot read: file changed while reading]"; one deleted meanwhile keeps
// its data and gets its digest. Reasons are given in English whatever the
// locale.
// Memory use does not grow with the file. Safe to call on several threads.
[[nodiscard]] MD5FileResult MD5File(const std::string& path,
                                    const MD5Progress& progress = {});

}  // namespace quorvane

#endif
