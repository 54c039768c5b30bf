// DrawImage and ImageSide: where the frame buffer goes in the client area,
// and which source pixel each screen pixel shows.

#include <functional>

#include "dialog_fixture.h"
#include "draw_image.h"
#include "resource.h"

namespace {

// Every source pixel a colour of its own, from its row and column, so that
// a pixel taken from a neighbour shows.
class DrawImageTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    for (int row = 0; row < IMAGE_SIZE; ++row) {
      for (int col = 0; col < IMAGE_SIZE; ++col) {
        std::uint8_t* pixel = GetImage() + (row * IMAGE_SIZE + col) * PIXEL_BYTES;
        pixel[0] = static_cast<std::uint8_t>(col);
        pixel[1] = static_cast<std::uint8_t>(row);
        pixel[2] = static_cast<std::uint8_t>(col >> 8 | (row >> 8) << 1);
      }
    }
  }

  // Draws the image once into a client area of that size; check looks at
  // the window afterwards.
  void DrawInto(int width, int height, const std::function<void(CDialogBase&)>& check) {
    CDialogBase dlg(IDD_RENDER_DIALOG);
    Run(dlg, [&](CDialogBase& d) {
      recording::Resize(d, width, height);
      DrawImage(&d);
      check(d);
    });
  }
};

TEST_F(DrawImageTest, ScalesTheImageIntoTheSquareAndNothingElse) {
  struct Row {
    const char* name;
    int width, height;
    int side;
    int (*source)(int d);  // the source row or column shown at offset d
  } rows[] = {
      {"shrunk to 380", 650, 400, 380, [](int d) { return d * 512 / 380; }},
      {"one to one", 642, 532, 512, [](int d) { return d; }},
      {"doubled: 2 x 2 blocks", 1154, 1044, 1024, [](int d) { return d / 2; }},
      {"halved: even rows and columns", 386, 276, 256, [](int d) { return 2 * d; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrawInto(row.width, row.height, [&](CDialogBase& d) {
      EXPECT_EQ(recording::Record(d).presentations, 1);
      for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
          const int dx = x - kImageMarginLeft;
          const int dy = y - kImageMarginTop;
          const bool inside = dx >= 0 && dx < row.side && dy >= 0 && dy < row.side;
          ASSERT_EQ(ScreenAt(d, x, y), inside ? ShownSource(row.source(dy), row.source(dx)) : 0u)
              << "x " << x << ", y " << y;
        }
      }
    });
  }
}

TEST_F(DrawImageTest, ClientsWithNoRoomDrawNothing) {
  struct Row {
    const char* name;
    int width, height;
  } rows[] = {
      {"empty", 0, 0},     {"one pixel", 1, 1},       {"margins only", 130, 20},
      {"too narrow", 130, 1000}, {"too low", 1000, 20}, {"narrow and low", 100, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrawInto(row.width, row.height, [](CDialogBase& d) {
      for (const std::uint32_t word : recording::Screen(d)) ASSERT_EQ(word, 0u);
    });
  }
}

TEST_F(DrawImageTest, OnePixelOfRoomShowsTheTopLeftSourcePixel) {
  DrawInto(131, 21, [](CDialogBase& d) {
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 131; ++x) {
        const bool corner = x == kImageMarginLeft && y == kImageMarginTop;
        ASSERT_EQ(ScreenAt(d, x, y), corner ? ShownSource(0, 0) : 0u) << "x " << x << ", y " << y;
      }
    }
  });
}

TEST(ImageSideTest, LargestSquareWithinTheMargins) {
  struct Row {
    const char* name;
    Rect client;
    int side;
  } rows[] = {
      {"empty", {0, 0, 0, 0}, 0},
      {"margins only", {0, 0, 130, 20}, 0},
      {"smaller than the margins", {0, 0, 50, 5}, 0},
      {"one pixel of room", {0, 0, 131, 21}, 1},
      {"height limits", {0, 0, 650, 400}, 380},
      {"width limits", {0, 0, 400, 650}, 270},
      {"exact fit", {0, 0, 642, 532}, 512},
      {"only the size counts", {30, 40, 680, 440}, 380},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ImageSide(row.client), row.side);
  }
}

}  // namespace
