// quorvane-cli: the window's page conversions for scripts and pipelines.
// Every command calls the page's own function, so the two never drift apart.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base64page.h"
#include "escapepage.h"
#include "md5page.h"
#include "quorvane/base64.h"
#include "quorvane/codepage.h"
#include "quorvane/escape.h"
#include "quorvane/md5.h"
#include "urlpage.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

constexpr std::string_view kUsage =
    "usage: quorvane-cli COMMAND [OPTIONS]\n"
    "\n"
    "Reads standard input as UTF-8 text, converts it as the window's page\n"
    "does, and writes the page's output as UTF-8, adding no newline.\n"
    "\n"
    "commands:\n"
    "  url-encode [--ansi|--utf8] [--codepage N]\n"
    "  url-decode [--ansi|--utf8] [--codepage N]\n"
    "  md5 [--codepage N]       digest of the text's ANSI bytes, then a newline\n"
    "  md5 [--] FILE...         one \"digest  path\" line per file, as md5sum;\n"
    "                           \"-\" is standard input's bytes as they are\n"
    "  escape\n"
    "  unescape\n"
    "  base64-encode [--codepage N]\n"
    "  base64-decode [--codepage N]\n"
    "\n"
    "options:\n"
    "  --ansi         work on the text's bytes in the ANSI code page\n"
    "  --utf8         work on the text's UTF-8 bytes (the default)\n"
    "  --codepage N   the ANSI code page (default: from the locale)\n"
    "  --help         print this help\n"
    "  --version      print the version\n";

// Thrown for a command line that cannot be run; main prints it and exits 2.
struct UsageError {
  std::string message;
};

// Options flags; each command says which it takes.
enum Option : unsigned {
  kCharset = 1u << 0,   // --ansi, --utf8
  kCodePage = 1u << 1,  // --codepage N
  kFiles = 1u << 2,     // positional file names
};

struct Args {
  std::string_view command;
  UrlCharset charset = UrlCharset::Utf8;
  CodePage code_page = 0;
  std::vector<std::string> files;
};

// Digits only, and within range: strtoul would take "-1" and a number that
// wraps to a supported one.
CodePage ParseCodePage(std::string_view value) {
  CodePage cp = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, cp);
  if (value.empty() || error != std::errc() || stop != end ||
      !IsSupportedCodePage(cp)) {
    throw UsageError{"unsupported code page: " + std::string(value)};
  }
  return cp;
}

Args Parse(int argc, char** argv, unsigned accepted) {
  Args args;
  args.command = argv[1];
  args.code_page = AnsiCodePageFromEnvironment();
  bool files_only = false;  // after "--"
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((accepted & kCharset) && (a == "--ansi" || a == "--utf8")) {
      args.charset = a == "--ansi" ? UrlCharset::Ansi : UrlCharset::Utf8;
    } else if ((accepted & kCodePage) && a == "--codepage") {
      if (i + 1 >= argc) throw UsageError{"--codepage needs a number"};
      args.code_page = ParseCodePage(argv[++i]);
    } else if ((accepted & kFiles) && a == "--" && !files_only) {
      files_only = true;
    } else if ((accepted & kFiles) &&
               (files_only || a == "-" || !a.starts_with("-"))) {
      args.files.emplace_back(a);
    } else {
      throw UsageError{"unknown option for " + std::string(args.command) +
                       ": " + std::string(a)};
    }
  }
  return args;
}

Text ReadStdinText() {
  std::string bytes;
  struct stat st {};
  // A file on stdin is read into a buffer of its size; a pipe grows one.
  std::size_t size = 0;
  bytes.resize(fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)
                   ? static_cast<std::size_t>(st.st_size) + 1
                   : std::size_t{1} << 20);
  for (;;) {
    size += std::fread(bytes.data() + size, 1, bytes.size() - size, stdin);
    if (size < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  if (std::ferror(stdin)) {
    throw std::runtime_error("cannot read standard input");
  }
  bytes.resize(size);
  return Utf8ToUtf16(bytes);
}

// Thrown when standard output cannot take what is written (a full disk, a
// closed pipe): main reports it and exits 1, as coreutils do.
struct WriteError {
  int error;  // errno
};

void Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    throw WriteError{errno};
  }
}

// Buffered output is only known to be written once stdout is closed.
void CloseStdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw WriteError{errno};
  if (std::fclose(stdout) != 0) throw WriteError{errno};
}

void WriteText(std::u16string_view text) { Write(Utf16ToUtf8(text)); }

int RunUrl(const Args& args, UrlMode mode) {
  Text output;
  {
    const Text input = ReadStdinText();
    output = ConvertUrlPage(input, mode, args.charset, args.code_page);
  }
  WriteText(output);
  return 0;
}

// "digest  path" as md5sum writes it: a name holding a backslash, LF or CR
// is escaped and the line starts with a backslash, so every line stays one
// line and `md5sum -c` reads it back.
std::string Md5sumLine(const std::string& digest, std::string_view path) {
  std::string escaped;
  for (char c : path) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  const bool marked = escaped.size() != path.size();
  return (marked ? "\\" : "") + digest + "  " + escaped + "\n";
}

// "-" names standard input, whatever it is (a pipe, a terminal), as md5sum
// takes it: its bytes as they are.
MD5FileResult Md5OfStdin() {
  return MD5Stream(
      [](unsigned char* buffer, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t n = ::read(STDIN_FILENO, buffer, size);
          if (n >= 0) return n;
          if (errno != EINTR) return -errno;
        }
      },
      0);
}

int RunMd5(const Args& args) {
  if (args.files.empty()) {
    WriteText(ConvertMd5Page(ReadStdinText(), args.code_page));
    Write("\n");
    return 0;
  }
  int status = 0;
  for (const std::string& path : args.files) {
    const MD5FileResult r = path == "-" ? Md5OfStdin() : MD5File(path);
    if (r.ok) {
      Write(Md5sumLine(r.text, path));
    } else {
      std::fprintf(stderr, "quorvane-cli: %s: %s\n", path.c_str(),
                   r.text.c_str());
      status = 1;
    }
  }
  return status;
}

int RunEscape(EscapeMode mode) {
  const Text input = ReadStdinText();
  try {
    WriteText(ConvertEscapePage(input, mode));
  } catch (const ConvertError& e) {
    std::fprintf(stderr, "quorvane-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

int RunBase64(const Args& args, Base64Mode mode) {
  Text output;
  {
    const Text input = ReadStdinText();  // gone before the output is written
    output = ConvertBase64Page(input, mode, args.code_page);
  }
  WriteText(output);
  return 0;
}

// Standard input as text, a block at a time. A block ends before a UTF-8
// sequence that may be incomplete, so the blocks decode as the whole would.
class StdinTextReader {
 public:
  // False at the end of the input.
  bool Next(Text& text) {
    if (done_) return false;
    bytes_.resize(held_ + kBlock);
    const std::size_t got = std::fread(bytes_.data() + held_, 1, kBlock, stdin);
    if (std::ferror(stdin)) {
      throw std::runtime_error("cannot read standard input");
    }
    std::size_t size = held_ + got;
    std::size_t cut = size;
    done_ = got < kBlock;
    if (!done_) {
      // Hold back up to three continuation bytes and the lead before them.
      const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
      while (cut > 0 && size - cut < 3 && (b[cut - 1] & 0xC0) == 0x80) --cut;
      if (cut > 0 && b[cut - 1] >= 0xC0) --cut;
    }
    text = Utf8ToUtf16(std::string_view(bytes_).substr(0, cut));
    held_ = size - cut;
    std::memmove(bytes_.data(), bytes_.data() + cut, held_);
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 256 << 10;
  std::string bytes_;
  std::size_t held_ = 0;
  bool done_ = false;
};

// Encodes as it reads: the Base64 of a large input needs no whole copies.
int RunBase64Encode(const Args& args) {
  Base64TextEncoder encoder(args.code_page);
  StdinTextReader reader;
  Text text;
  std::string out;
  while (reader.Next(text)) {
    out.clear();
    encoder.Feed(text, out);
    Write(out);
  }
  out.clear();
  encoder.Finish(out);
  Write(out);
  return 0;
}

struct Command {
  std::string_view name;
  unsigned options;
  int (*run)(const Args&);
};

constexpr Command kCommands[] = {
    {"url-encode", kCharset | kCodePage,
     [](const Args& a) { return RunUrl(a, UrlMode::Encode); }},
    {"url-decode", kCharset | kCodePage,
     [](const Args& a) { return RunUrl(a, UrlMode::Decode); }},
    {"md5", kCodePage | kFiles, RunMd5},
    {"escape", 0, [](const Args&) { return RunEscape(EscapeMode::Escape); }},
    {"unescape", 0,
     [](const Args&) { return RunEscape(EscapeMode::UnEscape); }},
    {"base64-encode", kCodePage, RunBase64Encode},
    {"base64-decode", kCodePage,
     [](const Args& a) { return RunBase64(a, Base64Mode::Decode); }},
};

// Every command holds the whole input several times over (bytes, text,
// result), and fresh memory faults in 4 KiB pages at well under 1 GB/s; huge
// pages make that about ten times cheaper. glibc reads its tunables only at
// start, so ask for them and start again once. Failing that, go on as we are.
void PreferHugePages(char** argv) {
  constexpr std::string_view kTunable = "glibc.malloc.hugetlb=1";
  const char* current = std::getenv("GLIBC_TUNABLES");
  if (current && std::string_view(current).find("glibc.malloc.hugetlb") !=
                     std::string_view::npos) {
    return;
  }
  std::string tunables = current && *current
                             ? std::string(current) + ":" + std::string(kTunable)
                             : std::string(kTunable);
  if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) == 0) {
    execv("/proc/self/exe", argv);
  }
}

int Main(int argc, char** argv) {
  if (argc < 2) throw UsageError{"missing command (see --help)"};
  const std::string_view command = argv[1];
  if (command == "--version") {
    Write("quorvane-cli " QUORVANE_VERSION "\n");
    return 0;
  }
  if (command == "--help" || command == "-h") {
    Write(kUsage);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.name == command) return c.run(Parse(argc, argv, c.options));
  }
  throw UsageError{"unknown command: " + std::string(command)};
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  quorvane::PreferHugePages(argv);
  try {
    const int status = quorvane::Main(argc, argv);
    quorvane::CloseStdout();
    return status;
  } catch (const quorvane::WriteError& e) {
    std::fprintf(stderr, "quorvane-cli: write error: %s\n",
                 std::strerror(e.error));
    return 1;
  } catch (const quorvane::UsageError& e) {
    std::fprintf(stderr, "quorvane-cli: %s\n", e.message.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane-cli: %s\n", e.what());
    return 1;
  }
}
