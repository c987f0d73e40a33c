// The pages' conversions in pieces, as quorvane-cli runs them: for every
// input and every piece size, the joined output must be what the page
// function gives on the whole input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base64pagestream.h"
#include "convertahead.h"
#include "escapepagestream.h"
#include "md5pagestream.h"
#include "quorvane/base64.h"
#include "quorvane/codepage.h"
#include "quorvane/escape.h"
#include "quorvane/utf8.h"
#include "urlpagestream.h"

namespace quorvane {
namespace {

// What a command gives: its output, or the error's message.
struct Result {
  std::string out;
  std::optional<std::string> error;
  friend bool operator==(const Result&, const Result&) = default;
};

struct Command {
  std::string name;
  std::function<std::unique_ptr<PageStream>()> stream;
  std::function<Text(std::u16string_view)> page;  // the whole-input function
};

std::vector<Command> Commands() {
  std::vector<Command> commands;
  using enum UrlMode;
  using enum UrlCharset;
  for (CodePage cp : {936u, 932u, 949u, 950u, 1252u, 1258u, 65001u}) {
    const std::string n = " " + std::to_string(cp);
    for (UrlMode mode : {Encode, Decode}) {
      for (UrlCharset cs : {Ansi, Utf8}) {
        if (cs == Utf8 && cp != 936) continue;  // the code page is unused
        commands.push_back(
            {std::string(mode == Encode ? "url-encode" : "url-decode") +
                 (cs == Ansi ? " --ansi" : " --utf8") + n,
             [=] { return std::make_unique<UrlPageStream>(mode, cs, cp); },
             [=](std::u16string_view t) {
               return ConvertUrlPage(t, mode, cs, cp);
             }});
      }
    }
    for (Base64Mode mode : {Base64Mode::Encode, Base64Mode::Decode}) {
      commands.push_back(
          {std::string(mode == Base64Mode::Encode ? "base64-encode"
                                                  : "base64-decode") +
               n,
           [=] { return std::make_unique<Base64PageStream>(mode, cp); },
           [=](std::u16string_view t) {
             return ConvertBase64Page(t, mode, cp);
           }});
    }
    commands.push_back(
        {"md5" + n, [=] { return std::make_unique<Md5PageStream>(cp); },
         [=](std::u16string_view t) { return ConvertMd5Page(t, cp); }});
  }
  for (EscapeMode mode : {EscapeMode::Escape, EscapeMode::UnEscape}) {
    commands.push_back(
        {mode == EscapeMode::Escape ? "escape" : "unescape",
         [=] { return std::make_unique<EscapePageStream>(mode); },
         [=](std::u16string_view t) { return ConvertEscapePage(t, mode); }});
  }
  return commands;
}

Result Whole(const Command& c, std::string_view input) {
  try {
    return {Utf16ToUtf8(c.page(Utf8ToUtf16(input))), std::nullopt};
  } catch (const ConvertError& e) {
    return {"", e.what()};
  }
}

// The input fed `piece` bytes at a time. On an error, the output so far is
// dropped: only the message is compared.
Result Streamed(const Command& c, std::string_view input, std::size_t piece) {
  const std::unique_ptr<PageStream> stream = c.stream();
  std::string out;
  try {
    for (std::size_t at = 0; at < input.size() && !stream->Done();
         at += piece) {
      stream->Feed(input.substr(at, piece), out);
    }
    stream->Finish(out);
  } catch (const ConvertError& e) {
    return {"", e.what()};
  }
  return {out, std::nullopt};
}

// Bytes as a C string literal, so failures show what was fed.
std::string Quoted(std::string_view bytes) {
  std::string q = "\"";
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      q += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      q += hex;
    }
  }
  return q + "\"";
}

// Every piece size from 1 up to the whole input and one more.
void ExpectEveryPieceSizeGivesWhole(const Command& c, std::string_view input) {
  const Result want = Whole(c, input);
  for (std::size_t piece = 1; piece <= input.size() + 1; ++piece) {
    const Result got = Streamed(c, input, piece);
    if (got != want) {
      ADD_FAILURE() << c.name << ": Streamed(" << Quoted(input) << ", piece "
                    << piece << ") = " << Quoted(got.out) << " error "
                    << got.error.value_or("none") << ", want "
                    << Quoted(want.out) << " error "
                    << want.error.value_or("none");
      return;
    }
  }
}

// Inputs that cut something meaningful at some piece size.
TEST(PageStreamTest, EveryPieceSizeGivesTheWholeInputsOutput) {
  const std::string_view inputs[] = {
      "",
      "plain ASCII text, a few pieces long",
      "\u4e2d\u6587 GBK \u00e0\u00e9 1252 \u20ac sign",  // double-byte, sign
      "\xF0\x9F\x98\x80 a surrogate pair, \xF0\x9F\x98\x80",
      "a\r\nb\r\n",                                   // CR LF
      "\xF0\x90\x80\x80\x80 extra continuation",       // complete, then one more
      "\xE0\x80 \xF0\x90\x80 \xC3 \xFF bad UTF-8 \xED\xA0\x80",
      "%D6%D0%CE%C4 %E4%B8%AD%E6%96%87 %zz %4 %",      // forms, cut and bad
      "%81%41%81 %81",                                 // lead bytes alone
      "%u4e2d\\u6587%uD83D%uDE00 %41",                  // unescape forms
      "\\u4E2D%u00e9%25 %u12 \\x41 \\",                // short forms kept
      "a%00b %00",                                     // decoded NUL ends
      std::string_view("nul\0after", 9),               // typed NUL ends
      "ok %41 then %u00zz far on",                     // a bad form later
      "Zm9v\r\nYmFy YQBi 1tDOxA== Zg==Zg= Z",          // Base64, NUL, short
      "%1\xE4\xB8\xAD %\xE4\xB8\xAD",                  // "%" before CJK
  };
  for (const Command& c : Commands()) {
    for (std::string_view input : inputs) ExpectEveryPieceSizeGivesWhole(c, input);
  }
}

// Every byte from 0x80 on of each double-byte code page (a lead byte or
// not) followed by every byte, decoded by url-decode --ansi and
// base64-decode: the streams write the decoded bytes straight as UTF-8,
// the page functions go through the text. Pieces of 1 to 8 bytes cut each
// pair at every place, and ASCII now and then moves the pairs along.
TEST(PageStreamTest, EveryDoubleBytePairAtEveryCut) {
  for (CodePage cp : {932u, 936u, 949u, 950u}) {
    const std::string n = " " + std::to_string(cp);
    const Command commands[] = {
        {"url-decode --ansi" + n,
         [=] {
           return std::make_unique<UrlPageStream>(UrlMode::Decode,
                                                  UrlCharset::Ansi, cp);
         },
         [=](std::u16string_view t) {
           return ConvertUrlPage(t, UrlMode::Decode, UrlCharset::Ansi, cp);
         }},
        {"base64-decode" + n,
         [=] {
           return std::make_unique<Base64PageStream>(Base64Mode::Decode, cp);
         },
         [=](std::u16string_view t) {
           return ConvertBase64Page(t, Base64Mode::Decode, cp);
         }},
    };
    for (unsigned first = 0x80; first < 0x100; ++first) {
      std::string bytes;
      for (unsigned next = 1; next < 0x100; ++next) {
        bytes += static_cast<char>(first);
        bytes += static_cast<char>(next);
        if (next % 7 == 0) bytes += 'a';
      }
      std::string forms;
      for (unsigned char b : bytes) {
        char form[4];
        std::snprintf(form, sizeof form, "%%%02X", b);
        forms += form;
      }
      const std::string inputs[] = {forms, Base64Encode(bytes)};
      for (std::size_t k = 0; k < std::size(commands); ++k) {
        const Result want = Whole(commands[k], inputs[k]);
        for (std::size_t piece = 1; piece <= 8; ++piece) {
          const Result got = Streamed(commands[k], inputs[k], piece);
          if (got != want) {
            ADD_FAILURE() << commands[k].name << ": Streamed(the pairs of "
                          << first << ", piece " << piece
                          << ") = " << Quoted(got.out) << ", want "
                          << Quoted(want.out);
            return;
          }
        }
      }
    }
  }
}

// Random inputs built from the pieces above; every piece size.
TEST(PageStreamTest, RandomInputsStreamAsTheirWhole) {
  const std::string_view tokens[] = {
      "a", "Z", "0", "9", "+", "/", "=", " ", "\r\n", "\n", "%", "%4", "%41",
      "%00", "%D6", "%81", "%E4%B8%AD", "%u", "%u4e2d", "%uD83D", "%uDE00",
      "\\u", "\\u00e9", "\\", "u", "f", std::string_view("\0", 1),
      "\u00e9", "\u4e2d", "\u20ac", "\xF0\x9F\x98\x80", "\xE0\x80", "\xF0\x90",
      "\x80", "\xC3", "\xFF", "\xED\xA0\x80", "\uff61", "\u0e01",
  };
  std::mt19937 random(12);  // fixed: a failure must repeat
  const std::vector<Command> commands = Commands();
  for (int round = 0; round < 60; ++round) {
    std::string input;
    const int count = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < count; ++i) {
      input += tokens[std::uniform_int_distribution<std::size_t>(
          0, std::size(tokens) - 1)(random)];
    }
    for (const Command& c : commands) ExpectEveryPieceSizeGivesWhole(c, input);
  }
}

// The input read into the Room of a stream that writes into OutBytes, in
// the pieces between `cuts`, as quorvane-cli runs it.
Result StreamedIntoOutBytes(PageStream& stream, std::string_view input,
                            const std::vector<std::size_t>& cuts) {
  OutBytes out;
  // Storage that held other bytes, as the command's does after a write,
  // and small, so that it grows.
  out.Append(std::string(16, '#'));
  out.clear();
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::string_view piece = input.substr(at, cut - at);
    std::memcpy(stream.Room(piece.size()).data(), piece.data(), piece.size());
    stream.FeedRoom(piece.size(), out);
    at = cut;
  }
  const std::string_view rest = input.substr(at);
  std::memcpy(stream.Room(rest.size()).data(), rest.data(), rest.size());
  stream.FeedRoom(rest.size(), out);
  stream.Finish(out);
  return {std::string(out.view()), std::nullopt};
}

// The input fed in the pieces between `cuts` (ascending places); every
// other piece is read into the stream's Room, as quorvane-cli reads, and
// a stream that writes into OutBytes has every piece read so.
Result StreamedAt(const Command& c, std::string_view input,
                  const std::vector<std::size_t>& cuts) {
  const std::unique_ptr<PageStream> stream = c.stream();
  if (stream->WritesOutBytes()) {
    return StreamedIntoOutBytes(*stream, input, cuts);
  }
  std::string out;
  try {
    std::size_t at = 0;
    bool room = false;
    for (std::size_t cut : cuts) {
      if (stream->Done()) break;
      const std::string_view piece = input.substr(at, cut - at);
      if (room) {
        std::memcpy(stream->Room(piece.size()).data(), piece.data(),
                    piece.size());
        stream->FeedRoom(piece.size(), out);
      } else {
        stream->Feed(piece, out);
      }
      room = !room;
      at = cut;
    }
    if (!stream->Done()) stream->Feed(input.substr(at), out);
    stream->Finish(out);
  } catch (const ConvertError& e) {
    return {"", e.what()};
  }
  return {out, std::nullopt};
}

// How the streamed `input` differs from the whole when cut in two at every
// place, and in pieces of 1 to 7, 16 and 17 bytes; empty when it does not.
std::string StreamDifference(const Command& c, std::string_view input) {
  const Result want = Whole(c, input);
  const auto say = [&](const Result& got, const std::string& how) {
    return c.name + ": " + how + " = " + Quoted(got.out) + " error " +
           got.error.value_or("none") + ", want " + Quoted(want.out) +
           " error " + want.error.value_or("none");
  };
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    const Result got = StreamedAt(c, input, {cut});
    if (got != want) {
      return say(got, "Streamed(" + Quoted(input.substr(0, cut)) + " + " +
                          Quoted(input.substr(cut)) + ")");
    }
  }
  for (std::size_t piece : {1, 2, 3, 4, 5, 6, 7, 16, 17}) {
    const Result got = Streamed(c, input, piece);
    if (got != want) {
      return say(got, "Streamed(" + Quoted(input) + ", piece " +
                          std::to_string(piece) + ")");
    }
  }
  return {};
}

// Random inputs of `tokens`, and one in twenty of `rare` (seeded, so a
// failure repeats), each streamed by StreamDifference; a failing input is
// shrunk, token by token, to a small one that still fails, which is
// reported.
void ExpectRandomInputsStreamAsTheirWhole(
    const Command& c, const std::vector<std::string_view>& tokens,
    const std::vector<std::string_view>& rare, unsigned seed, int rounds,
    int max_tokens) {
  std::mt19937 random(seed);
  const auto pick = [&random](const std::vector<std::string_view>& from) {
    return from[std::uniform_int_distribution<std::size_t>(
        0, from.size() - 1)(random)];
  };
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string_view> picked;
    const int count = std::uniform_int_distribution<int>(0, max_tokens)(random);
    for (int i = 0; i < count; ++i) {
      picked.push_back(random() % 20 == 0 && !rare.empty() ? pick(rare)
                                                          : pick(tokens));
    }
    const auto join = [](const std::vector<std::string_view>& parts) {
      std::string joined;
      for (std::string_view part : parts) joined += part;
      return joined;
    };
    std::string difference = StreamDifference(c, join(picked));
    if (difference.empty()) continue;
    for (std::size_t k = 0; k < picked.size();) {
      std::vector<std::string_view> fewer = picked;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
      std::string d = StreamDifference(c, join(fewer));
      if (d.empty()) {
        ++k;
      } else {
        picked = std::move(fewer);
        difference = std::move(d);
      }
    }
    ADD_FAILURE() << "seed " << seed << " round " << round
                  << ", shrunk: " << difference;
    return;
  }
}

// The input fed in pieces whose sizes come from `random` (1 byte to 300 KiB,
// most about a read's 64 KiB).
Result StreamedRandomly(const Command& c, std::string_view input,
                        unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0;;) {
    const unsigned kind = random() % 4;
    at += kind == 0 ? 1 + random() % 300 : kind == 1 ? 1 + random() % 300000
                                                     : 65536;
    if (at >= input.size()) break;
    cuts.push_back(at);
  }
  return StreamedAt(c, input, cuts);
}

// md5 and base64-encode read into ConvertAhead's room and convert each
// read as it comes, and base64-decode converts its decoded bytes back to
// UTF-8 on a second thread in batches of ConvertAhead::kBatch while the
// decoder goes on:
// inputs of one to four batches, random text of every kind (CJK, accented
// Latin, ASCII, ill-formed bytes, now and then U+0000, where md5 and the
// decoded text end; for base64-decode, the Base64 of the text's bytes in the
// code page), fed in random pieces, against the page function on the whole
// (which converts on one thread, through UTF-16). Seeded; a failing input is shrunk a run of
// tokens at a time (halving the runs, 200 tries) while it still fails, and
// reported with its seed.
TEST(PageStreamTest, BatchesOnASecondThreadAsTheWhole) {
  const std::string_view tokens[] = {
      "\xE4\xB8\xAD\xE6\x96\x87 ", "\xE3\x81\x8B\xE3\x81\xAA",
      "gr\xC3\xBC\xC3\x9F" "e ", "caf\xC3\xA9 ", "\xC5\x92uvre ",
      "\xE2\x82\xAC 12 ", "the quick brown fox ", "\r\n",
      "\xF0\x9F\x98\x80", "\xE4\xB8", "\xFF", "\xED\xA0\x80",
  };
  std::vector<Command> commands;
  for (CodePage cp : {936u, 932u, 1252u, 65001u}) {
    for (const Command& c : Commands()) {
      for (const char* name : {"md5 ", "base64-encode ", "base64-decode "}) {
        if (c.name == name + std::to_string(cp)) commands.push_back(c);
      }
    }
  }
  ASSERT_EQ(commands.size(), 12u);
  constexpr std::size_t kBatch = ConvertAhead::kBatch;
  std::mt19937 random(1612);
  for (int round = 0; round < 18; ++round) {
    const Command& c = commands[static_cast<std::size_t>(round) % 12];
    const bool decode = c.name.starts_with("base64-decode");
    const CodePage cp = static_cast<CodePage>(
        std::stoul(c.name.substr(c.name.rfind(' ') + 1)));
    const auto join = [&](const std::vector<std::string_view>& parts) {
      std::string joined;
      for (std::string_view part : parts) joined += part;
      return decode ? Base64Encode(Utf8ToAnsi(joined, cp)) : joined;
    };
    const unsigned seed = static_cast<unsigned>(random());
    std::vector<std::string_view> picked;
    const std::size_t size = kBatch / 2 + random() % (4 * kBatch);
    const bool nul = random() % 3 == 0;
    for (std::size_t at = 0; at < size;) {
      std::string_view token = tokens[random() % std::size(tokens)];
      if (nul && random() % 40000 == 0) token = std::string_view("\0", 1);
      picked.push_back(token);
      at += token.size();
    }
    const auto fails = [&](const std::vector<std::string_view>& parts) {
      const std::string input = join(parts);
      return StreamedRandomly(c, input, seed) != Whole(c, input);
    };
    if (!fails(picked)) continue;
    // At most 200 tries: each streams a batch or more.
    int tries = 200;
    for (std::size_t run = picked.size() / 2; run > 0 && tries > 0; run /= 2) {
      for (std::size_t k = 0; k + run <= picked.size() && tries-- > 0;) {
        std::vector<std::string_view> fewer = picked;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k),
                    fewer.begin() + static_cast<std::ptrdiff_t>(k + run));
        if (fails(fewer)) {
          picked = std::move(fewer);
        } else {
          k += run;
        }
      }
    }
    const std::string input = join(picked);
    ADD_FAILURE() << c.name << ": seed " << seed << ", shrunk to "
                  << input.size() << " bytes: StreamedRandomly("
                  << Quoted(input.substr(0, 200)) << "...) = "
                  << Quoted(StreamedRandomly(c, input, seed).out.substr(0, 200))
                  << ", want "
                  << Quoted(Whole(c, input).out.substr(0, 200));
    return;
  }
}

// ConvertAhead with its second thread, read into its room in random
// pieces that cut characters (a batch's end falls inside one), now and then
// flushed: the bytes used, in order, are the conversion of the whole.
TEST(PageStreamTest, RoomOnASecondThreadAsTheWhole) {
  // Mostly characters of two to four bytes, so most cuts fall inside one.
  const std::string_view tokens[] = {
      "\xE4\xB8\xAD\xE6\x96\x87", "\xC3\xA9", "\xE2\x82\xAC", "a",
      "\xF0\x9F\x98\x80",         "\xFF",     "\xE4\xB8"};
  std::mt19937 random(2208);
  for (int round = 0; round < 6; ++round) {
    std::string input;
    const std::size_t size = random() % (3 * ConvertAhead::kBatch);
    while (input.size() < size) input += tokens[random() % std::size(tokens)];
    std::string got;
    {
      ConvertAhead ahead(
          [](std::string_view utf8, std::string& scratch) {
            return Utf8ToAnsiInto(utf8, 936, scratch);
          },
          true);
      const auto use = [&](std::string_view bytes) { got += bytes; };
      for (std::size_t at = 0; at < input.size();) {
        const std::size_t n =
            std::min<std::size_t>(input.size() - at, 1 + random() % 70000);
        std::memcpy(ahead.Room(n).data(), input.data() + at, n);
        ahead.Added(n, random() % 8 == 0, false, use);
        at += n;
      }
      ahead.Added(0, true, true, use);
    }
    const std::string want = Utf8ToAnsi(input, 936);
    const auto differ =
        std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    ASSERT_TRUE(got == want)
        << "round " << round << ": " << got.size() << " bytes against "
        << want.size() << ", first differing at "
        << (differ.first - got.begin());
  }
}

// base64-decode in 936 with a lead byte at the very end of a batch: the
// stream holds it back for its trail byte in the next one. Base64 of a
// run of pairs after 0-5 bytes of ASCII, fed a character at a time, puts a
// lead byte at the batch's end for some of the offsets.
TEST(PageStreamTest, LeadByteAtTheEndOfABatch) {
  const Command decode{
      "base64-decode 936",
      [] { return std::make_unique<Base64PageStream>(Base64Mode::Decode, 936); },
      [](std::u16string_view t) {
        return ConvertBase64Page(t, Base64Mode::Decode, 936);
      }};
  for (std::size_t pad = 0; pad < 6; ++pad) {
    std::string bytes(pad, 'a');
    while (bytes.size() < ConvertAhead::kBatch + 64) bytes += "\xD6\xD0";
    const std::string input = Base64Encode(bytes);
    const Result want = Whole(decode, input);
    const Result got = Streamed(decode, input, 1);
    if (got != want) {
      ADD_FAILURE() << "base64-decode 936 of " << pad
                    << " bytes of ASCII and pairs, a character at a time, "
                       "differs from the whole";
    }
  }
}

// unescape reads UTF-8 straight to UTF-8 (UnEscapeUtf8Piece, a block at a
// time where it can) and goes over to the units, as the page function
// reads them, at a form whose digits are not ASCII hex; the page function
// is the reference. The inputs are long enough for the blocks, thick with
// forms, surrogates alone and in pairs, U+0000 and forms cut at the end.
TEST(PageStreamTest, UnescapeStraightToUtf8AsTheUnits) {
  const Command unescape{
      "unescape",
      [] { return std::make_unique<EscapePageStream>(EscapeMode::UnEscape); },
      [](std::u16string_view t) {
        return ConvertEscapePage(t, EscapeMode::UnEscape);
      }};
  const std::vector<std::string_view> tokens = {
      "\\u4e2d", "%u00E9", "\\u0800", "\\u07ff", "%u0080", "\\uFFFF",
      "%20", "%41", "%e9", "%FF", "%7f", "%0a", "%uD83D", "%uDE00",
      "\\uDBFF", "\\udc00", "%00", "\\u0000", std::string_view("\0", 1),
      "a", "Zq ", "the quick brown fox ", "\xC3\xA9", "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80", "\xFF", "\xE4\xB8", "\\x", "\\41", "\\e9", "u", "4",
  };
  // Each fails the page or, at the very end, is copied.
  const std::vector<std::string_view> rare = {
      "\\", "%", "%u", "%u12", "%zz", "\\u12g4", "%\xC3\xA9",
      "%u1\xE4\xB8\xAD", "%2", "\\u00", "\\u\xF0\x9F\x98\x80",
  };
  ExpectRandomInputsStreamAsTheirWhole(unescape, tokens, rare, 7, 400, 40);
}

}  // namespace
}  // namespace quorvane
