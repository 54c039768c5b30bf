// Dialog units to pixels, and the render dialog's layout at the base units
// a 9 pt Japanese gothic can have.
#include <gtest/gtest.h>

#include "draw_image.h"
#include "platform/native_window.h"
#include "resource.h"
#include "resources.h"

namespace {

// Pins the arithmetic that turns dialog units into pixels, then applies it to the real render
// dialog template. The first two tests feed fixed numbers to the conversion and to the average
// character width; the last one runs the template's controls through the same conversion over a
// range of base units and checks that they stay clear of the image.
TEST(DialogUnitsTest, ConvertsEachValueRoundingHalvesAwayFromZero) {
  struct Row {
    const char* name;
    int x, y, cx, cy, baseX, baseY;
    Rect expected;
  } rows[] = {
      {"half a pixel rounds up", 7, 0, 0, 0, 6, 13, {11, 0, 11, 0}},
      {"negative half rounds down", -7, 0, 0, 0, 6, 13, {-11, 0, -11, 0}},
      {"below half rounds down", 1, 0, 0, 0, 5, 13, {1, 0, 1, 0}},
      {"vertical eighths", 0, 3, 0, 1, 6, 13, {0, 5, 0, 7}},
      {"vertical half rounds up", 0, 4, 0, 0, 6, 13, {0, 7, 0, 7}},
      {"size rounded on its own", 1, 0, 1, 0, 6, 13, {2, 0, 4, 0}},
      {"render dialog client", 0, 0, 326, 273, 6, 13, {0, 0, 489, 444}},
      {"Render button", 7, 49, 51, 28, 6, 13, {11, 80, 88, 126}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Position and size are rounded apart and then added: x 1 and cx 1 at base 6 are 1.5 each, so
    // left is 2 and right 2 + 2 = 4, where rounding the sum would give 3.
    const Rect r = DialogUnitsToPixels(row.x, row.y, row.cx, row.cy, row.baseX, row.baseY);
    EXPECT_EQ(r.left, row.expected.left);
    EXPECT_EQ(r.top, row.expected.top);
    EXPECT_EQ(r.right, row.expected.right);
    EXPECT_EQ(r.bottom, row.expected.bottom);
  }
}

// The rows fit a division by 52 with halves going up: 337 / 52 is 6.48 and gives 6, 338 / 52 is
// exactly 6.5 and gives 7.
TEST(DialogUnitsTest, AverageCharWidthRoundsToNearest) {
  struct Row {
    int width;
    int average;
  } rows[] = {{0, 0}, {25, 0}, {26, 1}, {311, 6}, {337, 6}, {338, 7}, {416, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    EXPECT_EQ(AverageCharWidth(row.width), row.average);
  }
}

TEST(DialogUnitsTest, ButtonColumnEndsLeftOfTheImageAtPlausibleBaseUnits) {
  const DialogTemplate* tmpl = FindDialogTemplate(IDD_RENDER_DIALOG);
  ASSERT_NE(tmpl, nullptr);
  // With no controls the loops below would pass without checking anything.
  ASSERT_FALSE(tmpl->controls.empty());
  for (int baseX = 5; baseX <= 8; ++baseX) {
    for (int baseY = 12; baseY <= 16; ++baseY) {
      SCOPED_TRACE(testing::Message() << "base units " << baseX << " x " << baseY);
      for (const ControlTemplate& ctl : tmpl->controls) {
        const Rect r = DialogUnitsToPixels(ctl.x, ctl.y, ctl.cx, ctl.cy, baseX, baseY);
        // The widest base is the tightest case: the Render button at x 7, 51 wide, ends at 14 +
        // 102 = 116 for base 8, and the image starts at 120.
        EXPECT_LT(r.right, kImageMarginLeft) << ctl.text;
      }
    }
  }
}

}  // namespace
