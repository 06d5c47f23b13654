// Module1's selection count against a loader's clean-up, each on a
// cooperative thread of the event loop.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "framework/core/Thread.h"
#include "library/Module1.h"
#include "tests/common/FnThread.h"

namespace {

class Module1Test : public ::testing::Test {
 protected:
  void SetUp() override { Module1::ResetToStartValues(); }
  void TearDown() override { Module1::ResetToStartValues(); }
};

// The copy thread counts while the loader's clean-up empties the album table
// and keeps totalAlbums: the count must end, not fail on the vanished table.
TEST_F(Module1Test, NumSelectedImagesSurvivesTheTableBeingDiscardedWhileItYields) {
  Module1::DimensionAlbumArrays(0, 4);
  Module1::totalAlbums = 1;
  Module1::aAlbumInfo(0) = INT_MAX;  // long enough to reach a yield
  Module1::aAlbumSelected(0) = 1;
  for (int p = 0; p <= 4; ++p) Module1::isSelected(0, p) = true;

  std::string failure = "not run";
  int32_t count = -1;
  auto counter = std::make_shared<FnThread>([&] {
    try {
      count = Module1::numSelectedImages();
      failure.clear();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  auto cleanUp = std::make_shared<FnThread>([] { Module1::DimensionAlbumArrays(-1, -1); });
  counter->Run();
  cleanUp->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(count, 5);
}

}  // namespace
