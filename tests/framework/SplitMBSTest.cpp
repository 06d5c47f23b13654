// The splitter the database reader cuts records with.
#include "framework/core/SplitMBS.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitMBS, ItemsAroundEveryOccurrence) {
  fw::SplitMBS s;
  // The explicit length 4 keeps the zero byte, where a bare literal would end the string before
  // it. Three delimiters cut the text into four items, the last two empty: one between the
  // adjacent delimiters and one after the final one.
  ASSERT_TRUE(s.Split("headmhiione" + std::string("\0two", 4) + "mhiimhii", "mhii"));
  ASSERT_EQ(s.Count(), 4);
  EXPECT_EQ(s.Item(1), "head");
  EXPECT_EQ(s.Item(2), std::string("one\0two", 7));
  EXPECT_EQ(s.Item(3), "");
  EXPECT_EQ(s.Item(4), "");
  // Items count from 1, so 0, 5 and -3 lie outside the list. They read as "" just like the real
  // empty items 3 and 4, and only Count tells the two apart.
  EXPECT_EQ(s.Item(0), "");
  EXPECT_EQ(s.Item(5), "");
  EXPECT_EQ(s.Item(-3), "");
}

TEST(SplitMBS, CountsOfEdgeTexts) {
  fw::SplitMBS s;
  // An empty text has no items at all, while a text without the delimiter is one whole item.
  s.Split("", "mhod");
  EXPECT_EQ(s.Count(), 0);
  s.Split("no tag here", "mhod");
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Item(1), "no tag here");
  // Matching resumes after each match: no overlaps.
  s.Split("aaaaa", "aa");
  // The matches at 0 and 2 leave "", "" and the "a" at 4.
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Item(3), "a");
  // Letter case matters.
  s.Split("MHODmhod", "mhod");
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Item(1), "MHOD");
}

TEST(SplitMBS, InPlaceSplitsAndCopiesKeepTheirItems) {
  std::string text = "amhsdbmhsdc";
  fw::SplitMBS a;
  a.SplitInPlace(text, "mhsd");
  EXPECT_EQ(a.Item(2), "b");
  fw::SplitMBS owned;
  owned.Split("xmhsdy", "mhsd");
  fw::SplitMBS copy = owned;
  // The source is overwritten before the checks, so neither the copy nor the moved-to object may
  // still depend on its text.
  fw::SplitMBS moved = std::move(owned);
  owned = fw::SplitMBS();
  EXPECT_EQ(copy.Item(2), "y");
  EXPECT_EQ(moved.Item(2), "y");
  EXPECT_EQ(owned.Count(), 0);
}

TEST(SplitMBS, FindStopsAtTheEnd) {
  EXPECT_EQ(fw::SplitMBS::Find("abmhni", "mhni", 0), 2u);
  EXPECT_EQ(fw::SplitMBS::Find("abmhni", "mhni", 3), std::string_view::npos);
  EXPECT_EQ(fw::SplitMBS::Find("abmhn", "mhni", 0), std::string_view::npos);
  EXPECT_EQ(fw::SplitMBS::Find("mhni", "mhni", 99), std::string_view::npos);
  EXPECT_EQ(fw::SplitMBS::Find("mmmhni", "mhni", 0), 2u);
}

}  // namespace

namespace {

// Every start position of texts around the vector block sizes, with
// delimiters planted at the edges, against a plain search.
TEST(SplitMBS, FindAgreesWithAPlainSearchAtEveryPosition) {
  auto plain = [](std::string_view t, std::string_view d, size_t from) -> size_t {
    // Adding on the left matters: t.size() - d.size() is unsigned and would wrap to a huge number
    // for a text shorter than the delimiter.
    for (size_t at = from; at + d.size() <= t.size(); ++at)
      if (t.substr(at, d.size()) == d) return at;
    return std::string_view::npos;
  };
  const std::string delimiters[] = {"mh", "mhi", "mhii", "mhiia", "mhodmhod"};
  uint32_t seed = 7;
  for (const std::string& d : delimiters) {
    for (size_t size = 0; size <= 150; ++size) {
      std::string text(size, 'x');
      for (char& c : text) {
        // The fixed seed gives the same texts on every run, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // Mostly the delimiter's own letters, so near misses are everywhere.
        c = "mhiodax"[(seed >> 16) % 7];
      }
      // The last start at which the delimiter still fits, flush with the end of the text.
      const size_t end = size >= d.size() ? size - d.size() : 0;
      for (size_t at : {size_t{0}, size_t{13}, size_t{31}, size_t{63}, size_t{97}, end})
        if (at + d.size() <= size) text.replace(at, d.size(), d);
      for (size_t from = 0; from <= size + 1; ++from)
        ASSERT_EQ(fw::SplitMBS::Find(text, d, from), plain(text, d, from)) << d << " in " << text << " from " << from;
    }
  }
}

}  // namespace
