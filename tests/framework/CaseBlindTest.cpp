#include "framework/core/CaseBlind.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Only A-Z fold: the bytes of UTF-8 text past ASCII, a NUL inside and the
// characters beside the letters stand for themselves.
TEST(CaseBlind, OnlyTheASCIILettersFold) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"High Resolution", "high resolution", true},
      {"S_IFREG", "s_ifreg", true},
      {"", "", true},
      {"CON", "con1", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: UTF-8, not folded
      {"\xC3\x89", "\xC3\x89", true},
      {"@[`{", "`{@[", false},  // the neighbours of A-Z and a-z
      {"a\0b"s, "A\0B"s, true},
      {"a\0b"s, "a\0c"s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " ~ " + c.b);
    EXPECT_EQ(fw::SameCaseBlind(c.a, c.b), c.same);
    EXPECT_EQ(fw::SameCaseBlind(c.b, c.a), c.same);
    EXPECT_EQ(fw::FoldedCase(c.a) == fw::FoldedCase(c.b), c.same);
  }
}

TEST(CaseBlind, EndsAndStarts) {
  EXPECT_TRUE(fw::EndsWithCaseBlind("IMG_0001.JPG", ".jpg"));
  EXPECT_TRUE(fw::EndsWithCaseBlind(".jpg", ".jpg"));
  EXPECT_FALSE(fw::EndsWithCaseBlind("jpg", ".jpg"));
  EXPECT_FALSE(fw::EndsWithCaseBlind("IMG_0001_JPG", ".jpg"));
  EXPECT_TRUE(fw::StartsWithCaseBlind("MHFD\x01", "mhfd"));
  EXPECT_FALSE(fw::StartsWithCaseBlind("mhf", "mhfd"));
  EXPECT_TRUE(fw::StartsWithCaseBlind("HTTPS://example.com", "https://"));
  EXPECT_EQ(fw::FoldedCase("/Photos/ALBUM 1/\xC3\x89t\xC3\xA9.jpg"), "/photos/album 1/\xC3\x89t\xC3\xA9.jpg");
}

}  // namespace
