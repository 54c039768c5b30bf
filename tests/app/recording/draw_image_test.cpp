// DrawImage and ImageSide: where the frame buffer goes in the client area,
// and which source pixel each screen pixel shows.

#include <algorithm>
#include <functional>
#include <vector>

#include "dialog_fixture.h"
#include "draw_image.h"
#include "fill_kernels.h"
#include "resource.h"

namespace {

// Runs check once on every fill kernel set this machine has, each chosen in
// turn, then chooses again the set the program had chosen, also when an
// ASSERT ended check early.
void ForEachFillKernelSet(const std::function<void()>& check) {
  const FillKernelSet chosen = CurrentFillKernelSet();
  for (const FillKernelSet set :
       {FillKernelSet::kPortable, FillKernelSet::kSse2, FillKernelSet::kAvx2, FillKernelSet::kWasmSimd}) {
    if (!UseFillKernelSet(set)) continue;
    SCOPED_TRACE(FillKernelSetName(set));
    check();
  }
  UseFillKernelSet(chosen);
}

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
  void DrawInto(int width, int height, const std::function<void(CDialogBase&)>& check,
                void (*draw)(CDialogBase*) = DrawImage, int dpi = kDefaultDpi) {
    CDialogBase dlg(IDD_RENDER_DIALOG);
    Run(dlg, [&](CDialogBase& d) {
      recording::Resize(d, width, height);
      recording::SetDpi(d, dpi);
      draw(&d);
      check(d);
    });
  }

  std::vector<std::uint32_t> Drawn(int width, int height, void (*draw)(CDialogBase*), int dpi) {
    std::vector<std::uint32_t> screen;
    DrawInto(width, height, [&](CDialogBase& d) { screen = recording::Screen(d); }, draw, dpi);
    return screen;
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

// The fast path is held to the per-pixel one, pixel for pixel, wherever the
// square's side makes the column and row maps differ, on every set of row
// kernels this processor runs (the best is the one the program takes).
TEST_F(DrawImageTest, FastPathEqualsThePerPixelPath) {
  struct Row {
    const char* name;
    int width, height;
    int dpi;
  } rows[] = {
      {"s = 0", 130, 400, 96},        {"s = 1", 131, 21, 96},         {"s = 100", 230, 120, 96},
      {"s = 255", 385, 275, 96},      {"s = 256", 386, 276, 96},      {"s = 383", 513, 403, 96},
      {"s = 511", 641, 531, 96},      {"s = 512", 642, 532, 96},      {"s = 513", 643, 533, 96},
      {"s = 1000, wide", 1700, 1020, 96}, {"s = 1024, tall", 1154, 2000, 96},
      {"s = 2048", 2178, 2068, 96},   {"s = 577, 120 dpi", 740, 603, 120},
      {"s = 512 at 144 dpi", 707, 542, 144}, {"s = 1024 at 192 dpi", 1284, 1064, 192},
  };
  ForEachFillKernelSet([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const std::vector<std::uint32_t> fast = Drawn(row.width, row.height, DrawImage, row.dpi);
      const std::vector<std::uint32_t> plain = Drawn(row.width, row.height, DrawImagePerPixel, row.dpi);
      ASSERT_EQ(fast.size(), plain.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < fast.size(); ++i) differing += fast[i] != plain[i];
      EXPECT_EQ(differing, 0u);
      if (ImageSide({0, 0, row.width, row.height}, row.dpi) > 0) {
        EXPECT_NE(std::count(fast.begin(), fast.end(), 0u), static_cast<std::ptrdiff_t>(fast.size()))
            << "nothing drawn";
      }
    }
  });
}

// A square cut by the surface's edges, the left one included (an odd
// number of columns cut from a doubled square, an even row of a halved
// one), is what the per-pixel path draws, on every kernel set.
TEST_F(DrawImageTest, SquareCutByTheSurfaceEqualsThePerPixelPath) {
  struct Row {
    const char* name;
    ImageArea area;
    int width, height;  // of the surface
  } rows[] = {
      {"doubled, 3 columns cut at the left", {-3, -2, 1024}, 900, 700},
      {"doubled, 4 columns cut", {-4, 0, 1024}, 1100, 1030},
      {"halved, 5 columns cut", {-5, -1, 256}, 200, 300},
      {"one to one, cut on all sides", {-1, -1, 512}, 400, 300},
      {"shrunk to 300, cut", {-7, 3, 300}, 250, 280},
      {"stretched to 700, cut", {-9, -4, 700}, 650, 800},
  };
  ForEachFillKernelSet([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const std::size_t size = static_cast<std::size_t>(row.width) * static_cast<std::size_t>(row.height);
      std::vector<std::uint32_t> fast(size), plain(size);
      CSurface fastDc(fast.data(), row.width, row.height, row.width);
      CSurface plainDc(plain.data(), row.width, row.height, row.width);
      FillImageArea(fastDc, row.area);
      FillImageAreaPerPixel(plainDc, row.area);
      std::size_t differing = 0;
      for (std::size_t i = 0; i < size; ++i) differing += fast[i] != plain[i];
      EXPECT_EQ(differing, 0u);
      const Rect drawn = fastDc.Drawn();
      EXPECT_EQ(size - static_cast<std::size_t>(std::count(fast.begin(), fast.end(), 0u)),
                static_cast<std::size_t>(drawn.Width() * drawn.Height()))
          << "pixels drawn, against the part of the square the surface holds";
      EXPECT_EQ(drawn.left, 0);
      EXPECT_EQ(drawn.top, std::max(row.area.top, 0));
      EXPECT_EQ(drawn.right, std::min(row.area.left + row.area.side, row.width));
      EXPECT_EQ(drawn.bottom, std::min(row.area.top + row.area.side, row.height));
    }
  });
}

TEST(ImageSideTest, MarginsScaleWithTheResolution) {
  struct Row {
    const char* name;
    int dpi;
    Rect client;
    ImageArea area;
  } rows[] = {
      {"96 dpi", 96, {0, 0, 642, 532}, {120, 10, 512}},
      {"120 dpi: 12.5 rounds up", 120, {0, 0, 675, 538}, {150, 13, 512}},
      {"144 dpi", 144, {0, 0, 707, 542}, {180, 15, 512}},
      {"192 dpi: all of 512 rows and more", 192, {0, 0, 1284, 1064}, {240, 20, 1024}},
      {"192 dpi, no room", 192, {0, 0, 260, 1000}, {240, 20, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ImageArea area = ImageAreaIn(row.client, row.dpi);
    EXPECT_EQ(area.left, row.area.left);
    EXPECT_EQ(area.top, row.area.top);
    EXPECT_EQ(area.side, row.area.side);
  }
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
