// The window's converting pages as a table: one row a page, naming the
// controls the window builds for it, their captions, and how it converts.
#ifndef QUORVANE_GUI_PAGETABLE_H
#define QUORVANE_GUI_PAGETABLE_H

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "countedtext.h"
#include "quorvane/codepage.h"

namespace quorvane {

// The selected item of each of a page's mode groups, counted from 0; -1
// where none is selected and for a group the page does not have.
using ModeItems = std::array<int, 2>;

// How a page's input and output are laid out.
enum class PageLayout {
  kMemos,  // an input memo above an output memo, mode groups to the right
  kLines,  // two single-line edits across the page, one above the other
};

// A page's mode group, at the right edge of the page; an empty name means
// the page has no such group.
struct ModeGroupRow {
  const char* name = nullptr;  // object name
  const char* caption = nullptr;
  std::array<const char*, 2> items{};
  int y = 0;  // top edge in the page
};

// One converting page. The functions are plain pointers so that the table
// is constexpr; each calls the page's function in app/pages.
struct PageRow {
  const char* tab;    // the tab's caption
  const char* sheet;  // object names: the page,
  const char* input_box;
  const char* input;  // its input and the box around it,
  const char* output_box;
  const char* output;  // its output and the box around it
  // The input box's caption before its ":" (the code page goes between),
  // and the output box's before the note of characters the code page lacks.
  const char* input_caption;
  const char* output_caption;
  const char* input_hint;  // the input's tooltip; null for none
  PageLayout layout;
  std::array<ModeGroupRow, 2> modes;
  // The output for `input` with the modes `items` select, and how many
  // characters of `input` code page `cp` lacked (the page function's count,
  // made in the same walk; 0 for a page that never converts through the
  // code page); nullopt when a group the page needs has no item selected,
  // and the page then leaves its output alone. Throws what the page
  // function throws (std::invalid_argument for an unsupported code page).
  std::optional<CountedText> (*convert)(std::u16string_view input,
                                        const ModeItems& items, CodePage cp);
  // Whether `items` make the page convert through code page `cp`, so that
  // its input's caption names it; null for a page whose captions never
  // change.
  bool (*through_code_page)(const ModeItems& items);
};

// The converting pages, in the order of their tabs.
enum class PageId { kUrl, kMd5, kBase64, kEscape };
inline constexpr std::size_t kPageCount = 4;

// The row of every converting page, indexed by PageId.
[[nodiscard]] const std::array<PageRow, kPageCount>& PageRows();

}  // namespace quorvane

#endif
