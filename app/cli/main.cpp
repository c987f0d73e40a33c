// quorvane-cli: the window's page conversions for scripts and pipelines.
// Every command runs the page's conversion in pieces (app/pages/*stream.h),
// whose output equals the page function's on the whole input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base64pagestream.h"
#include "codepageoption.h"
#include "escapepagestream.h"
#include "md5pagestream.h"
#include "quorvane/codepage.h"
#include "quorvane/escape.h"
#include "quorvane/md5.h"
#include "urlpagestream.h"

namespace quorvane {
namespace {

constexpr std::string_view kUsage =
    "usage: quorvane-cli COMMAND [OPTIONS]\n"
    "\n"
    "Reads standard input as UTF-8 text, converts it as the window's page\n"
    "does, and writes the page's output as UTF-8, adding no newline. Input\n"
    "of any size is converted a piece at a time, in constant memory.\n"
    "\n"
    "commands:\n"
    "  url-encode [--ansi|--utf8] [--codepage N]\n"
    "  url-decode [--ansi|--utf8] [--codepage N]\n"
    "  md5 [--codepage N]       MD5 of the text's ANSI bytes, then a newline\n"
    "  md5 [--] FILE...         a \"digest  path\" line per file, as md5sum;\n"
    "                           \"-\" is standard input's bytes as they are\n"
    "  escape\n"
    "  unescape                 a malformed form: a message, exit status 1;\n"
    "                           past the first MiB of output, what was\n"
    "                           written before it stays (as with base64 -d)\n"
    "  base64-encode [--codepage N]\n"
    "  base64-decode [--codepage N]\n"
    "\n"
    "options:\n"
    "  --ansi         work on the text's bytes in the ANSI code page\n"
    "  --utf8         work on the text's UTF-8 bytes (the default)\n";
constexpr std::string_view kUsageEnd =
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n";

// What --help prints; the code page's lines are the window's.
std::string Usage() {
  return std::string(kUsage) + std::string(CodePageOptionHelp()) +
         std::string(kUsageEnd) + std::string(CodePageEnvironmentHelp());
}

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

// Reads the command's arguments; the code page as the window reads it
// (codepageoption.h), and only for a command that takes one.
Args Parse(int argc, char** argv, unsigned accepted) {
  Args args;
  args.command = argv[1];
  const std::vector<std::string_view> list(argv + 2, argv + argc);
  std::optional<CodePage> chosen;
  bool files_only = false;  // after "--"
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view a = list[i];
    const CodePageArg cp = (accepted & kCodePage) && !files_only
                               ? ReadCodePageArg(list, i)
                               : CodePageArg{};
    if ((accepted & kCharset) && (a == "--ansi" || a == "--utf8")) {
      args.charset = a == "--ansi" ? UrlCharset::Ansi : UrlCharset::Utf8;
    } else if (cp.used) {
      if (!cp.code_page) throw UsageError{cp.error};
      chosen = cp.code_page;
      i += cp.used - 1;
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
  if (accepted & kCodePage) {
    const char* variable = std::getenv(kCodePageVariable);
    std::string error;
    const auto cp = ChooseCodePage(chosen, variable ? variable : "",
                                   AnsiCodePageFromEnvironment(), error);
    if (!cp) throw UsageError{error};
    args.code_page = *cp;
  }
  return args;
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

// `utf8` with each control character (C0 and DEL) written as its picture
// (U+2400..U+2421): a message quoting a form's digits then prints whole, a
// U+0000 or a line break in it seen, not acted on by the terminal.
std::string ShownVisibly(std::string_view utf8) {
  std::string shown;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      shown += c;
      continue;
    }
    const unsigned picture = b == 0x7F ? 0x2421 : 0x2400 + b;
    shown += static_cast<char>(0xE0 | (picture >> 12));
    shown += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
    shown += static_cast<char>(0x80 | (picture & 0x3F));
  }
  return shown;
}

// Standard input through `stream` to standard output, a piece at a time,
// so memory does not grow with the input. Stops reading once the output is
// complete (the text ends at a U+0000). Output goes out once `write_at`
// bytes of it have gathered (1 MiB for streams that can fail): a malformed
// form is reported with status 1, and when it comes later than that, what
// was written before it stays, as with base64 -d; a smaller output is
// written whole or not at all.
template <typename Out>
int RunStreamInto(PageStream& stream, std::string_view end,
                  std::size_t write_at) {
  // Half the reads of 64 KiB (3-7% less CPU for md5 and base64-encode on
  // text), and a read, its conversion and its output still fit the cache.
  constexpr std::size_t kPiece = 128 << 10;
  Out out;
  try {
    while (!stream.Done()) {
      // Read straight into where the stream keeps its input.
      const std::span<char> room = stream.Room(kPiece);
      const ssize_t got = ::read(STDIN_FILENO, room.data(), room.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        throw std::runtime_error(std::string("cannot read standard input: ") +
                                 std::strerror(errno));
      }
      if (got == 0) break;
      stream.FeedRoom(static_cast<std::size_t>(got), out);
      if (out.size() >= write_at) {
        Write(out.view());
        out.clear();
      }
    }
    stream.Finish(out);
  } catch (const ConvertError& e) {
    const std::string message = "quorvane-cli: " + ShownVisibly(e.message());
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  out.Append(end);
  Write(out.view());
  return 0;
}

// std::string with Append, as OutBytes has it.
struct OutString : std::string {
  void Append(std::string_view bytes) { append(bytes); }
  [[nodiscard]] std::string_view view() const { return *this; }
};

int RunStream(PageStream& stream, std::string_view end = {}) {
  // Output written straight into room that is not zeroed first, where the
  // stream can (base64-encode: zeroing was about 5% of its CPU).
  // Such a stream never fails, so its output may go out sooner: at 256 KiB
  // it is written while still in the cache (base64-encode in 936 on CJK
  // text 7% less CPU than at 1 MiB, where each piece's room had left it).
  if (stream.WritesOutBytes()) {
    return RunStreamInto<OutBytes>(stream, end, 256 << 10);
  }
  return RunStreamInto<OutString>(stream, end, 1 << 20);
}

int RunUrl(const Args& args, UrlMode mode) {
  UrlPageStream stream(mode, args.charset, args.code_page);
  return RunStream(stream);
}

// "digest  path" as md5sum writes it: a name holding a backslash, LF or CR
// is escaped and the line starts with a backslash, so every line stays one
// line and `md5sum -c` reads it back.
std::string Md5sumLine(const std::string& digest, std::string_view path) {
  std::string escaped;
  for (char c : path) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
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
    Md5PageStream stream(args.code_page);
    return RunStream(stream, "\n");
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
  EscapePageStream stream(mode);
  return RunStream(stream);
}

int RunBase64(const Args& args, Base64Mode mode) {
  Base64PageStream stream(mode, args.code_page);
  return RunStream(stream);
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
    {"base64-encode", kCodePage,
     [](const Args& a) { return RunBase64(a, Base64Mode::Encode); }},
    {"base64-decode", kCodePage,
     [](const Args& a) { return RunBase64(a, Base64Mode::Decode); }},
};

int Main(int argc, char** argv) {
  if (argc < 2) throw UsageError{"missing command (see --help)"};
  const std::string_view command = argv[1];
  if (command == "--version") {
    Write("quorvane-cli " QUORVANE_VERSION "\n");
    return 0;
  }
  if (command == "--help" || command == "-h") {
    Write(Usage());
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
