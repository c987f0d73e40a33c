/*
 * Checks the MD5 functions against fixed digests, first on memory, then on streams, then on files.
 * Pattern makes the input for the size tests, and kSizes pairs its lengths with digests that both
 * the buffer and the file tests use. The split and stream tests reuse the 8193-byte digest from
 * that table, so a different way of feeding the same bytes has to give the same text. FakeReader
 * stands in for a file that gives short reads or fails, while Md5FileTest gives the file tests a
 * scratch directory.
 */
#include "quorvane/md5.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "permissions.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Deterministic test content: byte i is (i * 31 + 7) mod 256. Its first zero
// byte is at offset 231.
std::string Pattern(std::size_t n) {
  // Since 31 is odd, 256 consecutive bytes take 256 different values before the pattern repeats:
  // offset 8 gives 255, offset 9 gives 286 - 256 = 30. Neighbouring 64-byte blocks therefore
  // differ, and hashing one twice in place of the next changes the digest.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return s;
}

// Uppercase digits fail too, since MD5Hex is expected to write lowercase.
bool LooksLikeDigest(const std::string& s) {
  return s.size() == 32 &&
         s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// RFC 1321 appendix A.5 test suite.
TEST(Md5Test, Rfc1321Suite) {
  const struct {
    const char* input;
    const char* want;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MD5String(c.input), c.want)
        << "MD5String(\"" << c.input << "\")";
  }
}

// Length 0 means "up to the first zero byte"; an explicit length hashes
// every byte, zero bytes included. Digests from md5sum.
TEST(Md5Test, BufferLengthZeroStopsAtFirstZeroByte) {
  // The array is 8 bytes long with its terminator. Length 7 takes in the inner zero byte at offset
  // 3 but leaves the terminator out.
  const char kBytes[] = "abc\0def";
  const struct {
    std::uint32_t length;
    const char* want;
  } kCases[] = {
      {0, "900150983cd24fb0d6963f7d28e17f72"},  // "abc"
      {3, "900150983cd24fb0d6963f7d28e17f72"},
      {7, "a5e4d5963ae44c1f4bfb37b1a3d55a3c"},  // all of "abc\0def"
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MD5Hex(MD5Buffer(kBytes, c.length)), c.want)
        << "MD5Buffer(\"abc\\0def\", " << c.length << ")";
  }
  // With length 0 a null pointer counts as the empty message. With any other length there is
  // nothing to read, so it has to throw.
  EXPECT_EQ(MD5Hex(MD5Buffer(nullptr, 0)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_THROW((void)MD5Buffer(nullptr, 1), std::invalid_argument);
}

// Sizes around the 64-byte block and the 4096-byte chunk, and one past a
// read buffer. Digests of Pattern(size) made with md5sum (GNU coreutils).
constexpr struct {
  // MD5 padding adds at least 9 bytes: one marker byte and an 8-byte length. So 55 bytes still fit
  // one block (55 + 9 = 64) while 56 spill into a second, and 119 and 120 do the same one block
  // later.
  std::size_t size;
  const char* want;
} kSizes[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e"},
    {1, "89e74e640b8c46257a29de0616794d5d"},
    {55, "c9e512626618c9980ef21a96597af94c"},
    {56, "ecde7caa08e9f5657c863df107cac60a"},
    {63, "2f0301069e1c40af7f6c8f843b1b13f2"},
    {64, "b6bf87c24b1bc334e2541387a92b981b"},
    {119, "d5dc3d8264de3aa24dee105910ee27fe"},
    {120, "bcc139b3848923904860d1eefd6e5923"},
    {4088, "41ce6673a7b95abeef569c7768524f0b"},
    {4095, "374a73c9e9e475a75a620dd3b0819034"},
    {4096, "88c3b31b216d705c77b752990f1b55f5"},
    {4097, "90af61113bbfa322fccc11b4c75f4808"},
    {4152, "930b6b0a0d56c05400a49a7fa51baa88"},
    {8192, "4448bc4b5b98051a0a8f767b1d69ebcb"},
    {8193, "c5c2db3093676e9b9f2e31a310ea1798"},
    {1048583, "cbd872011034aeac1bc122b14a389f88"},
};

TEST(Md5Test, BufferSizesAgreeWithMd5sum) {
  for (const auto& c : kSizes) {
    // The larger sizes contain zero bytes from offset 231 on, so a digest that stopped at the
    // first one despite the explicit length would not match.
    const std::string data = Pattern(c.size);
    // Size 0 goes through the length-0 rule on an empty C string.
    EXPECT_EQ(MD5Hex(MD5Buffer(data.c_str(),
                               static_cast<std::uint32_t>(c.size))),
              c.want)
        << "MD5Buffer(Pattern(" << c.size << "))";
  }
}

// Every way of cutting the input, at any alignment, gives the one-shot
// digest.
TEST(Md5Test, SplitAndUnalignedUpdatesAgree) {
  // 8193 bytes are 128 blocks of 64 and one byte over, so Final has a partial block left to pad
  // however the input is cut.
  const std::string data = Pattern(8193);
  const std::string want = "c5c2db3093676e9b9f2e31a310ea1798";
  // Copies at offsets 0..7, so Update sees misaligned pointers.
  std::vector<unsigned char> shifted(data.size() + 8);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    std::memcpy(shifted.data() + offset, data.data(), data.size());
    // These pieces lie below, at and just above the 64-byte block. The smaller ones make the
    // context carry a partial block from one Update to the next, and 4096 passes many blocks in
    // one call.
    for (const std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 4096u}) {
      MD5Context context;
      // An empty update on a fresh context must be accepted and leave the digest unchanged.
      context.Update(nullptr, 0);
      for (std::size_t at = 0; at < data.size(); at += piece) {
        // The last piece is usually shorter: pieces of 4096 leave 1 byte after two rounds, and the
        // minimum keeps the read inside the copy.
        context.Update(shifted.data() + offset + at,
                       std::min(piece, data.size() - at));
      }
      EXPECT_EQ(MD5Hex(context.Final()), want)
          << "pieces of " << piece << " at offset " << offset;
    }
  }
}

// Final pads the message; anything after it would hash the padding as
// data, so it throws instead.
TEST(Md5Test, ContextIsSpentByFinal) {
  const struct {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own call.
    void (*use)(MD5Context&);
  } kCases[] = {
      {"Update", [](MD5Context& c) { c.Update("abc", 3); }},
      {"Update of nothing", [](MD5Context& c) { c.Update(nullptr, 0); }},
      {"Final", [](MD5Context& c) { (void)c.Final(); }},
  };
  for (const auto& c : kCases) {
    // Each case needs its own context, because the first Final below is what spends it.
    MD5Context context;
    context.Update("abc", 3);
    EXPECT_EQ(MD5Hex(context.Final()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(c.use(context), std::logic_error) << c.name << " after Final";
  }
}

TEST(Md5Test, HexIsLowercaseWithLeadingZerosInDigestByteOrder) {
  // Each word is written lowest byte first: 0x000000ab becomes "ab000000" and 0x0f0e0d0c becomes
  // "0c0d0e0f". Small bytes keep their leading zero.
  const MD5Digest digest{0x000000ab, 0xffffffff, 0x0f0e0d0c, 0x00000001};
  EXPECT_EQ(MD5Hex(digest), "ab000000ffffffff0c0d0e0f01000000");
}

// A reader over `data` that hands out at most `step` bytes per call and
// fails with `error` once `fail_at` bytes are out.
MD5Reader FakeReader(const std::string& data, std::size_t step,
                     std::size_t fail_at = SIZE_MAX, int error = EIO) {
  // `data` is captured by reference, so the string must outlive the reader. The position `at`
  // belongs to the lambda itself, which is why it is mutable.
  return [&data, step, fail_at, error, at = std::size_t{0}](
             unsigned char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
    // Errors are returned as negative errno values. Testing this first lets fail_at 0 fail on the
    // very first call, and keeps `fail_at - at` below from wrapping around.
    if (at >= fail_at) return -error;
    // Once all data is out, `data.size() - at` is 0, and the returned 0 marks the end of the
    // stream.
    const std::size_t n =
        std::min({size, step, data.size() - at, fail_at - at});
    std::memcpy(buffer, data.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

TEST(Md5Test, StreamReadsShortPiecesToTheEnd) {
  const std::string data = Pattern(8193);
  for (const std::size_t step : {1u, 4095u, 4097u}) {
    const MD5FileResult r = MD5Stream(FakeReader(data, step), data.size());
    EXPECT_TRUE(r.ok) << "reads of " << step;
    EXPECT_EQ(r.text, "c5c2db3093676e9b9f2e31a310ea1798") << "reads of " << step;
  }
}

// A read that fails part-way is an error, never the digest of what came
// before it.
TEST(Md5Test, StreamReadErrorIsNotADigest) {
  const std::string data = Pattern(8193);
  const struct {
    // Bytes delivered before the error. For 4096, with steps of 1000 and a large enough buffer,
    // that is four full reads, one of 96, then the failure.
    std::size_t fail_at;
    int error;
    const char* want;
  } kCases[] = {
      {0, EIO, "[cannot read: Input/output error]"},
      {4096, EIO, "[cannot read: Input/output error]"},
      {8000, EACCES, "[cannot read: Permission denied]"},
  };
  for (const auto& c : kCases) {
    const MD5FileResult r =
        MD5Stream(FakeReader(data, 1000, c.fail_at, c.error), data.size());
    EXPECT_FALSE(r.ok) << "failing after " << c.fail_at;
    EXPECT_EQ(r.text, c.want) << "failing after " << c.fail_at;
  }
}

class Md5FileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "md5_test.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir_ is set only after
    // it succeeds.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr) << std::strerror(errno);
    dir_ = dir;
  }
  void TearDown() override {
    // The overloads taking an error code keep cleanup from throwing. Owner rights are put back
    // first, since removal has to list the directory and unlink its entries.
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // Writes `data` to `name` inside the test directory; returns its path.
  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the data is flushed before a
    // test opens the file.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  fs::path dir_;
};

TEST_F(Md5FileTest, SizesAgreeWithMd5sum) {
  for (const auto& c : kSizes) {
    const std::string path =
        Write("size" + std::to_string(c.size), Pattern(c.size));
    const MD5FileResult r = MD5File(path);
    EXPECT_TRUE(r.ok) << "MD5File(" << c.size << " bytes): " << r.text;
    EXPECT_EQ(r.text, c.want) << "MD5File(" << c.size << " bytes)";
  }
}

// The path's bytes are used as they are: not UTF-8, long, with spaces.
TEST_F(Md5FileTest, PathIsUsedAsBytes) {
  // The directory must exist first, because opening an output file does not create its parents.
  // Splitting the name also keeps each component at 200 bytes while the whole path grows past 400.
  const std::string long_dir = (dir_ / std::string(200, 'd')).string();
  ASSERT_TRUE(fs::create_directory(long_dir));
  const std::string names[] = {
      "not utf-8 \xff\xfe.bin",
      "with  two spaces",
      std::string(200, 'd') + "/" + std::string(200, 'f'),  // over 259 bytes
  };
  for (const std::string& name : names) {
    const std::string path = Write(name, "abc");
    const MD5FileResult r = MD5File(path);
    EXPECT_EQ(r.text, "900150983cd24fb0d6963f7d28e17f72") << "MD5File(" << path << ")";
  }
}

TEST_F(Md5FileTest, UnreadableGivesErrorTextNotDigest) {
  const std::string fifo = (dir_ / "fifo").string();
  // Opening a fifo for reading normally blocks until a writer comes, and there is none here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  const std::string socket_path = (dir_ / "socket").string();
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                socket_path.c_str());
  // Binding creates the socket's entry in the directory. Closing the descriptor does not remove
  // it; TearDown does.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);

  const struct {
    // A std::string rather than a C string, so that the last row keeps all 7 bytes, its zero byte
    // included.
    std::string path;
    const char* want;
  } kCases[] = {
      {(dir_ / "missing").string(), "[cannot read: No such file or directory]"},
      {(dir_ / "missing/below").string(), "[cannot read: No such file or directory]"},
      {dir_.string(), "[cannot read: Is a directory]"},
      {fifo, "[cannot read: not a regular file]"},  // must not hang
      {socket_path, "[cannot read: not a regular file]"},
      {"/dev/zero", "[cannot read: not a regular file]"},
      {"", "[cannot read: No such file or directory]"},
      {std::string("abc\0def", 7), "[cannot read: name holds a zero byte]"},
  };
  for (const auto& c : kCases) {
    const MD5FileResult r = MD5File(c.path);
    EXPECT_FALSE(r.ok) << "MD5File(" << c.path << ")";
    EXPECT_EQ(r.text, c.want) << "MD5File(" << c.path << ")";
    EXPECT_FALSE(LooksLikeDigest(r.text)) << "MD5File(" << c.path << ")";
  }
  ::close(sock);
}

// Runs as root too: root's power to read any file is set aside meanwhile.
TEST_F(Md5FileTest, NoReadPermission) {
  const std::string path = Write("secret", "abc");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Made only after the file is written and its mode cleared, and in force until the test body
  // ends.
  const NoPermissionOverride as_a_user;
  ASSERT_TRUE(as_a_user.ok()) << std::strerror(errno);
  const MD5FileResult r = MD5File(path);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "[cannot read: Permission denied]");
}

TEST_F(Md5FileTest, ProgressReportsAndCancels) {
  // Five bytes over 3 MiB, so the last progress report has to cover an odd remainder.
  const std::size_t size = 3 * 1024 * 1024 + 5;
  const std::string path = Write("big", Pattern(size));

  std::vector<std::uint64_t> seen;
  MD5FileResult r = MD5File(path, [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(total, size);
    seen.push_back(done);
    return true;
  });
  EXPECT_TRUE(r.ok) << r.text;
  // This has to be an ASSERT: calling back() on an empty vector below would be undefined.
  ASSERT_GE(seen.size(), 2u) << "progress should come more than once";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), size);

  int calls = 0;
  // The first call returns true (1 < 2) and the second false (2 < 2), so the refusal comes
  // part-way. The run above has shown that this file gives at least two reports.
  r = MD5File(path, [&](std::uint64_t, std::uint64_t) { return ++calls < 2; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "[cancelled]");
  EXPECT_EQ(calls, 2) << "the digest should stop at the first refusal";
}

}  // namespace
}  // namespace quorvane
