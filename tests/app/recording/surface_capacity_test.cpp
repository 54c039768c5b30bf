// The memory a backend's surface holds for a client size.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/native_window.h"

namespace {

std::int64_t Area(PixelSize size) { return static_cast<std::int64_t>(size.width) * size.height; }

TEST(SurfaceCapacityTest, KeepsWhatItHoldsWithinTheBoundAndGivesItBackBelow) {
  struct Row {
    const char* name;
    PixelSize held, size, want;
  } rows[] = {
      {"the first size", {0, 0}, {642, 532}, {642, 532}},
      {"a small shrink", {1130, 1020}, {1100, 1000}, {1130, 1020}},
      {"down to half the words", {1000, 800}, {500, 800}, {1000, 800}},
      {"below half", {1000, 800}, {499, 800}, {499, 800}},
      {"narrower and lower, below half", {1130, 1020}, {642, 532}, {642, 532}},
      {"wider", {800, 600}, {820, 600}, {820, 600}},
      {"wider and lower: room for both", {800, 600}, {820, 500}, {820, 600}},
      {"wider and much lower: its own size", {1000, 800}, {1010, 100}, {1010, 100}},
      {"empty", {642, 532}, {0, 0}, {1, 1}},
      {"empty, nothing held", {0, 0}, {0, 0}, {1, 1}},
      {"a negative extent", {0, 0}, {-5, 10}, {1, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PixelSize got = SurfaceCapacity(row.held, row.size);
    EXPECT_EQ(got.width, row.want.width);
    EXPECT_EQ(got.height, row.want.height);
  }
}

// Over a run of sizes: the memory always covers the size and is never more
// than kSurfaceSlack times what it needs; a drag that shrinks a pixel at a
// time allocates only as often as the words needed halve.
TEST(SurfaceCapacityTest, StaysWithinTheBoundOverAStormAndReusesOverADrag) {
  PixelSize held{0, 0};
  for (int i = 0; i < 400; ++i) {
    const PixelSize size{400 + (i * 37) % 731, 300 + (i * 53) % 721};
    held = SurfaceCapacity(held, size);
    ASSERT_GE(held.width, size.width) << i;
    ASSERT_GE(held.height, size.height) << i;
    ASSERT_LE(Area(held), kSurfaceSlack * Area(size)) << i;
  }

  held = SurfaceCapacity({0, 0}, {1130, 1020});
  int allocations = 0;
  for (int step = 1; step <= 488; ++step) {  // to 642 x 532
    const PixelSize size{1130 - step, 1020 - step};
    const PixelSize next = SurfaceCapacity(held, size);
    allocations += next.width != held.width || next.height != held.height;
    held = next;
    ASSERT_LE(Area(held), kSurfaceSlack * Area(size)) << step;
  }
  EXPECT_EQ(allocations, 1) << "a third of the words: given back once";
}

}  // namespace

// The largest surface: each side and the area within their bounds, a size
// within them as it is.
TEST(SurfaceBoundTest, CutsSidesAndAreaAndKeepsWhatFits) {
  const int rowsAtMaxSide = static_cast<int>(kMaxSurfaceArea / kMaxSurfaceSide);
  struct Row {
    const char* name;
    PixelSize size, want;
  } rows[] = {
      {"an 8K screen: within", {7680, 4320}, {7680, 4320}},
      {"one side at its end, the other small", {kMaxSurfaceSide, 100}, {kMaxSurfaceSide, 100}},
      {"wider than X11 makes a window", {40000, 100}, {kMaxSurfaceSide, 100}},
      {"higher than X11 makes a window", {100, 40000}, {100, kMaxSurfaceSide}},
      {"both sides at their end: the area cut", {kMaxSurfaceSide, kMaxSurfaceSide},
       {kMaxSurfaceSide, rowsAtMaxSide}},
      {"16000 square: the area cut", {16000, 16000}, {16000, static_cast<int>(kMaxSurfaceArea / 16000)}},
      {"empty", {0, 0}, {0, 0}},
      {"negative sides", {-3, -4}, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PixelSize got = SurfaceBound(row.size);
    EXPECT_EQ(got.width, row.want.width);
    EXPECT_EQ(got.height, row.want.height);
    EXPECT_LE(Area(got), kMaxSurfaceArea);
  }
}
