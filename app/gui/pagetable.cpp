/*
 * Binds each converting page's controls, captions and mode groups to the function that converts
 * its text, in one constant table. The small adapters give the page functions one common
 * signature: they turn the selected item numbers into the page's own mode, stop with nullopt where
 * a needed mode is missing, and otherwise pass the input on. A second pointer in each row tells
 * from the same item numbers whether the code page matters for the caption.
 */
#include "pagetable.h"

#include "base64page.h"
#include "escapepage.h"
#include "md5page.h"
#include "urlpage.h"

namespace quorvane {
namespace {

// Url: item 0 of rburlmode picks the direction, item 1 (rburlcode) the
// bytes the text is read as; only "ANSI" goes through the code page.
std::optional<CountedText> ConvertUrl(std::u16string_view input,
                                      const ModeItems& items, CodePage cp) {
  // Without a direction there is nothing to convert, and nullopt keeps that apart from an empty
  // result.
  const std::optional<UrlMode> mode = UrlModeFromIndex(items[0]);
  if (!mode) return std::nullopt;
  // The charset is not tested here, so only a missing direction makes this adapter itself return
  // nullopt.
  return ConvertUrlPageCounted(input, *mode, UrlCharsetFromIndex(items[1]), cp);
}

// Maps item 1 with the same call as ConvertUrl, so the caption and the conversion agree on when
// the code page counts. The direction plays no part.
bool UrlThroughCodePage(const ModeItems& items) {
  return UrlCharsetFromIndex(items[1]) == UrlCharset::Ansi;
}

// Md5: no modes; the digest is always of the code page's bytes.
std::optional<CountedText> ConvertMd5(std::u16string_view input,
                                      const ModeItems&, CodePage cp) {
  // With no mode group there is no selection to check, so the input goes straight to the page
  // function.
  return ConvertMd5PageCounted(input, cp);
}

// Shared by the Md5 and Base64 rows. The Escape row has a null pointer instead, so a caller must
// test the pointer before calling it.
bool Always(const ModeItems&) { return true; }

// Base64: always through the code page, in both directions.
std::optional<CountedText> ConvertBase64(std::u16string_view input,
                                         const ModeItems& items, CodePage cp) {
  // Only the first group exists on this page, so items[1] is not read.
  const std::optional<Base64Mode> mode = Base64ModeFromIndex(items[0]);
  if (!mode) return std::nullopt;
  return ConvertBase64PageCounted(input, *mode, cp);
}

// Escape: text to text, no code page.
std::optional<CountedText> ConvertEscape(std::u16string_view input,
                                         const ModeItems& items, CodePage) {
  const std::optional<EscapeMode> mode = EscapeModeFromIndex(items[0]);
  if (!mode) return std::nullopt;
  // The count is fixed at 0, as no code page takes part that could lack a character.
  return CountedText{ConvertEscapePage(input, *mode), 0};
}

// Every mode group starts on item 1, so the pages start decoding.
constexpr std::array<PageRow, kPageCount> kRows = {{
    {.tab = "Url",
     .sheet = "TabSheet1",
     .input_box = "GroupBox1",
     .input = "memurlinput",
     .output_box = "GroupBox2",
     .output = "memurloutput",
     .input_caption = "Input",
     .output_caption = "Output:",
     .input_hint = nullptr,
     .layout = PageLayout::kMemos,
     .modes = {{{"rburlmode", "Mode", {"EnCode", "DeCode"}, 8},
                {"rburlcode", "Code", {"ANSI", "UTF8"}, 99}}},
     .convert = &ConvertUrl,
     .through_code_page = &UrlThroughCodePage},
    {.tab = "Md5",
     .sheet = "TabSheet2",
     .input_box = "GroupBox3",
     .input = "edtmd5string",
     .output_box = "GroupBox4",
     .output = "edtmd5text",
     .input_caption = "String",
     .output_caption = "Md5:",
     .input_hint = nullptr,
     .layout = PageLayout::kLines,
     .modes = {},
     .convert = &ConvertMd5,
     .through_code_page = &Always},
    {.tab = "Base64",
     .sheet = "TabSheet3",
     .input_box = "GroupBox6",
     .input = "membase64input",
     .output_box = "GroupBox7",
     .output = "membase64output",
     .input_caption = "Input",
     .output_caption = "Output:",
     .input_hint = nullptr,
     .layout = PageLayout::kMemos,
     .modes = {{{"rbbase64mode", "Mode", {"Base64", "String"}, 8}, {}}},
     .convert = &ConvertBase64,
     .through_code_page = &Always},
    {.tab = "Escape",
     .sheet = "TabSheet4",
     .input_box = "GroupBox8",
     .input = "memescapeinput",
     .output_box = "GroupBox9",
     .output = "memescapeoutput",
     .input_caption = "Input",
     .output_caption = "Output:",
     .input_hint = "UnEscape: %xx %uxxxx \\uxxxx",
     .layout = PageLayout::kMemos,
     .modes = {{{"rbescapemode", "Mode", {"Escape", "UnEscape"}, 8}, {}}},
     .convert = &ConvertEscape,
     .through_code_page = nullptr},
}};

}  // namespace

// The table has static storage, so the reference stays good for the whole run. Rows must keep the
// order of PageId: kBase64 is 2, and row 2 is the Base64 page.
const std::array<PageRow, kPageCount>& PageRows() { return kRows; }

}  // namespace quorvane
