/*
 * Pins down the bounds rules of the array types: the call operator throws outside the range, while
 * ValueOr returns a fallback.
 */
#include "framework/core/Array.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/Exceptions.h"

namespace {

TEST(Array, IndexingOutsideThrowsAndValueOrFallsBack) {
  fw::Array<std::string> names(1);
  names(1) = "b";
  EXPECT_THROW(names(2), fw::OutOfBoundsException);
  EXPECT_THROW(names(-1), fw::OutOfBoundsException);
  EXPECT_EQ(names.ValueOr(1), "b");
  EXPECT_EQ(names.ValueOr(2), "");
  EXPECT_EQ(names.ValueOr(-1, "none"), "none");

  // The arguments are last indices, not counts: rows 0 to 1, columns 0 to 6.
  fw::Array2D<int> cells(1, 6);
  cells(1, 6) = 7;
  EXPECT_THROW(cells(2, 0), fw::OutOfBoundsException);
  EXPECT_EQ(cells.ValueOr(1, 6), 7);
  for (auto [r, c] : {std::pair{2, 0}, {0, 7}, {-1, 0}, {0, -1}}) EXPECT_EQ(cells.ValueOr(r, c), 0) << r << "," << c;
  fw::Array2D<int> empty;
  EXPECT_EQ(empty.ValueOr(0, 0, -5), -5);
}

}  // namespace
