// The Escape page's conversion as the window and quorvane-cli run it.
#include <gtest/gtest.h>

#include "escapepage.h"
#include "quorvane/escape.h"

namespace quorvane {
namespace {

TEST(EscapePageTest, ConvertsByMode) {
  EXPECT_EQ(EscapeModeFromIndex(0), EscapeMode::Escape);
  EXPECT_EQ(EscapeModeFromIndex(1), EscapeMode::UnEscape);
  EXPECT_EQ(EscapeModeFromIndex(2), std::nullopt);
  EXPECT_EQ(EscapeModeFromIndex(-1), std::nullopt);

  EXPECT_EQ(ConvertEscapePage(u"a;B", EscapeMode::Escape), u"a%3bB");
  // The output memo shows the text only up to its first U+0000.
  EXPECT_EQ(ConvertEscapePage(u"a%00b", EscapeMode::UnEscape), u"a");
  EXPECT_THROW((void)ConvertEscapePage(u"100% sure", EscapeMode::UnEscape),
               ConvertError);
}

}  // namespace
}  // namespace quorvane
