// The Base64 page's conversion as the window and quorvane-cli run it.
#include <gtest/gtest.h>

#include "base64page.h"

namespace quorvane {
namespace {

TEST(Base64PageTest, ConvertsByMode) {
  EXPECT_EQ(Base64ModeFromIndex(0), Base64Mode::Encode);
  EXPECT_EQ(Base64ModeFromIndex(1), Base64Mode::Decode);
  EXPECT_EQ(Base64ModeFromIndex(2), std::nullopt);
  EXPECT_EQ(Base64ModeFromIndex(-1), std::nullopt);

  EXPECT_EQ(ConvertBase64Page(u"foo", Base64Mode::Encode, 1252), u"Zm9v");
  EXPECT_EQ(ConvertBase64Page(u"Zm9v", Base64Mode::Decode, 1252), u"foo");
  // coreutils: printf '中文 café' | base64. 1252 lacks the Chinese.
  EXPECT_EQ(ConvertBase64Page(u"中文 café", Base64Mode::Encode, 65001),
            u"5Lit5paHIGNhZsOp");
  EXPECT_EQ(ConvertBase64Page(u"5Lit5paHIGNhZsOp", Base64Mode::Decode, 65001),
            u"中文 café");
  EXPECT_EQ(ConvertBase64Page(u"中文 café", Base64Mode::Encode, 1252),
            u"Pz8gY2Fm6Q==");
}

}  // namespace
}  // namespace quorvane
