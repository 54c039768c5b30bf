// What every backend keeps, one table for all: run against each backend
// through its driver (backend_driver.h), so the dialog core's rules are seen
// to hold on every platform and not just in the core.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend_driver.h"
#include "draw_image.h"
#include "expected_square.h"
#include "frame_buffer.h"
#include "picture_description.h"
#include "platform/dialog_core.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"
#include "scene.h"

namespace {

using Key = CBackendDriver::Key;

// Separators become "-", the spelling CBackendDriver::MenuTexts() uses, so a list made from
// MenuItems compares directly with what the driver reads off the platform.
std::vector<std::string> Texts(const std::vector<MenuItem>& items) {
  std::vector<std::string> texts;
  for (const MenuItem& item : items) texts.push_back(item.flags & kMenuSeparator ? "-" : item.text);
  return texts;
}

// The frame buffer pixel that DrawImage shows at (x, y) of a square of side s.
std::uint32_t Source(int x, int y, int s) {
  // Each coordinate is multiplied before the integer division, so the result rounds down to the
  // nearest source pixel at or before it; with s equal to IMAGE_SIZE each pixel maps to itself. s
  // must not be 0, which holds because callers ask for pixels inside a square of side s.
  const std::uint8_t* p = GetImage() + ((y * IMAGE_SIZE / s) * IMAGE_SIZE + x * IMAGE_SIZE / s) * PIXEL_BYTES;
  // The first byte lands in bits 16 to 23, giving the 0xRRGGBB form of CBackendDriver::Screen(),
  // so the two compare without conversion.
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// A snapshot of the client area together with the width needed to index it, since the driver hands
// back a flat list of rows.
struct Shown {
  std::vector<std::uint32_t> words;
  int width;

  // x must stay below width, as the index is row-major; at() throws for an index past the last
  // pixel.
  std::uint32_t At(int x, int y) const { return words.at(static_cast<std::size_t>(y * width + x)); }
};

// Reads the pixels and the width in one go, and Screen() handles no further message, so both
// describe the same window size.
Shown ScreenOf(CDialogBase& dlg) { return {Driver().Screen(dlg), dlg.GetClientRect().Width()}; }

// Client pixels in the square that differ from the frame buffer, and pixels
// right of the button column outside it that differ from the background.
struct Mismatches {
  // Counts of pixels, not an assertion per pixel, so a wrong picture gives one failure with its
  // extent.
  int inside = 0;
  int outside = 0;
};

// Compares the screen with the frame buffer as it is at the time of the call. It shows that the
// two agree, not which picture they hold; a test that cares about that has to check it separately.
Mismatches CompareSquare(CDialogBase& dlg) {
  const Rect client = dlg.GetClientRect();
  // The side comes from the tests' own ExpectedSquare, not from the program's ImageSide(), so a
  // layout error in the program shows up as mismatches. For 650 x 400 the margins leave 520 by
  // 380, so the side is 380.
  const int s = ExpectedSquare(client.Width(), client.Height()).side;
  const Shown shown = ScreenOf(dlg);
  // The bottom-right corner lies in the margin whatever the size.
  const std::uint32_t background = shown.At(client.Width() - 1, client.Height() - 1);
  Mismatches m;
  for (int y = 0; y < client.Height(); ++y) {
    // Starting at the left margin keeps the button column out of the count, where the buttons
    // would differ from the background.
    for (int x = kImageMarginLeft; x < client.Width(); ++x) {
      const int sx = x - kImageMarginLeft;
      const int sy = y - kImageMarginTop;
      // With a side of 0 no pixel passes this test, so Source() is not called and does not divide
      // by zero.
      if (sx >= 0 && sy >= 0 && sx < s && sy < s) {
        m.inside += shown.At(x, y) != Source(sx, sy, s);
      } else {
        m.outside += shown.At(x, y) != background;
      }
    }
  }
  return m;
}

class Contract : public testing::Test {
 protected:
  // Puts the scene back to its start: the picture test expects the test pattern at its first
  // paint, even when an earlier test has rendered the triangle. String overrides outlive a dialog,
  // so they are dropped here as well as in TearDown().
  void SetUp() override {
    InitScene();
    core::ClearStringOverrides();
  }
  void TearDown() override { core::ClearStringOverrides(); }
};

// With an empty string 101 the separator has to go as well as the item, so the third row appends
// nothing at all.
TEST_F(Contract, SystemMenuIsThePlatformsItemsThenSeparatorAndAboutUnlessItsStringIsEmpty) {
  struct Row {
    const char* name;
    std::optional<std::string> text;  // in place of string 101
    std::vector<std::string> appended;
  } rows[] = {
      {"resource string", std::nullopt, {"-", std::string(FindString(IDS_ABOUTBOX))}},
      {"other text", "About", {"-", "About"}},
      {"empty string", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Set before the dialog is constructed, so the text is in force whenever the menu gets built.
    // The first row passes std::nullopt, which must leave the resource string showing.
    core::OverrideString(IDS_ABOUTBOX, row.text);
    CRenderDlg dlg;
    Driver().Run(dlg, [&](CDialogBase& d) {
      // The platform's own items differ from backend to backend, so they are asked of the running
      // window; just the appended part is fixed by the table.
      std::vector<std::string> expected = Texts(core::WindowOf(d)->OwnSystemMenuItems());
      expected.insert(expected.end(), row.appended.begin(), row.appended.end());
      EXPECT_EQ(Driver().MenuTexts(d), expected);
      // A script has to end its dialog, or the modal loop, and with it Run(), would not return.
      Driver().Click(d, kIdOk);
    });
  }
}

// The low four bits of a command do not count: 0x0013 and 0x001F both come down to 0x0010, the
// About command, while 0x0020 stays a different one.
TEST_F(Contract, SystemCommandsAreMatchedUnderTheMask) {
  struct Row {
    const char* name;
    std::optional<unsigned> id;  // sent as is; none: the About item chosen
    bool opensAbout;
  } rows[] = {
      {"the About item", std::nullopt, true},
      {"0x0010", 0x0010, true},
      {"0x0013, the platform's bits set", 0x0013, true},
      {"0x001F", 0x001F, true},
      {"0x0020, the next command", 0x0020, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool aboutRan = false;
    // The About box's script has to be queued before Run(), as WhenModal() requires. The 0x0020
    // row queues none, since no second dialog is expected there.
    if (row.opensAbout) {
      Driver().WhenModal(IDD_ABOUTBOX, [&](CDialogBase& about) {
        aboutRan = true;
        EXPECT_EQ(about.TemplateId(), IDD_ABOUTBOX);
        Driver().Click(about, kIdOk);
      });
    }
    CRenderDlg dlg;
    const int code = Driver().Run(dlg, [&](CDialogBase& d) {
      // The row without an id goes through the visible menu item, which ties the item's text to
      // the command the other rows send as a number.
      if (row.id) {
        Driver().SendSysCommand(d, *row.id);
      } else {
        Driver().ChooseMenuItem(d, std::string(FindString(IDS_ABOUTBOX)));
      }
      // The About box runs modally inside the call above, so by now it has opened, taken its OK
      // and closed, and the flag is final.
      EXPECT_EQ(aboutRan, row.opensAbout);
      Driver().Click(d, kIdOk);  // still running: it takes the click
    });
    EXPECT_EQ(code, kIdOk);
  }
}

// The code 7 in the last row belongs to neither button, so it shows that EndDialog()'s argument
// comes back from DoModal() unchanged.
TEST_F(Contract, EachWayOfEndingGivesItsCode) {
  struct Row {
    const char* name;
    std::function<void(CDialogBase&)> act;
    int code;
  } rows[] = {
      {"OK", [](CDialogBase& d) { Driver().Click(d, kIdOk); }, kIdOk},
      {"ｷｬﾝｾﾙ", [](CDialogBase& d) { Driver().Click(d, kIdCancel); }, kIdCancel},
      {"Enter, the default button", [](CDialogBase& d) { Driver().Press(d, Key::kEnter); }, kIdOk},
      {"Esc", [](CDialogBase& d) { Driver().Press(d, Key::kEscape); }, kIdCancel},
      {"the close box", [](CDialogBase& d) { Driver().CloseBox(d); }, kIdCancel},
      {"the system menu's Close", [](CDialogBase& d) { Driver().SendSysCommand(d, kSysClose); }, kIdCancel},
      {"EndDialog", [](CDialogBase& d) { d.EndDialog(7); }, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CRenderDlg dlg;
    // The count is taken relative to what the platform already holds, so other windows do not
    // disturb the test.
    const int before = Driver().OpenWindows();
    int during = 0;
    EXPECT_EQ(Driver().Run(dlg,
                           [&](CDialogBase& d) {
                             // Counted before the action, which may already take the window away.
                             during = Driver().OpenWindows();
                             row.act(d);
                           }),
              row.code);
    EXPECT_EQ(during, before + 1) << "the run's window, as the platform counts it";
    EXPECT_EQ(Driver().OpenWindows(), before) << "the window outlived its run";
  }
}

TEST_F(Contract, DoModalOnARunningDialogAnswersMinusOne) {
  CRenderDlg dlg;
  const int code = Driver().Run(dlg, [](CDialogBase& d) {
    EXPECT_EQ(d.DoModal(), -1);
    Driver().Click(d, kIdOk);  // the first run goes on
  });
  EXPECT_EQ(code, kIdOk);
  // No template has this number, so there is nothing to build a window from and DoModal() has to
  // fail at once. It is called without the driver because no script would get to run.
  CDialogBase missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(Contract, RenderReachesTheScreenBeforeTheClickReturns) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    Driver().Resize(d, 642, 532);  // the image one to one
    Driver().Paint(d);
    EXPECT_EQ(CompareSquare(d).inside, 0) << "the test pattern";
    // 256 is the middle of the 512-pixel square that a 642 x 532 client area gives. The colour is
    // kept to compare with after the click.
    const std::uint32_t patternCentre = ScreenOf(d).At(kImageMarginLeft + 256, kImageMarginTop + 256);

    Driver().Click(d, IDC_RENDER);
    // No Paint() comes between the click and this reading, so the new picture must have been
    // presented by the click itself.
    const Mismatches rendered = CompareSquare(d);
    EXPECT_EQ(rendered.inside, 0) << "the triangle";
    EXPECT_EQ(rendered.outside, 0);
    // CompareSquare() would also be content if Render had changed nothing; a different colour in
    // the middle shows that there is a new picture.
    EXPECT_NE(ScreenOf(d).At(kImageMarginLeft + 256, kImageMarginTop + 256), patternCentre);
    Driver().Click(d, kIdOk);
  });
}

// A Render click puts the square on the screen and nothing else of the
// window; a paint message puts all of it there again.
TEST_F(Contract, RenderPresentsOnlyTheSquareAndAPaintMessageTheWholeWindow) {
  constexpr std::uint32_t kPainted = 0xFF00FF;  // over the screen, behind the program's back
  struct Row {
    // Sides of 512, 380 and 870: the first fits exactly both ways, the second is limited by the
    // height, the third by the width.
    int width, height;
  } rows[] = {{642, 532}, {650, 400}, {1000, 1000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    CRenderDlg dlg;
    Driver().Run(dlg, [&](CDialogBase& d) {
      Driver().Resize(d, row.width, row.height);
      Driver().Paint(d);
      const Rect client = d.GetClientRect();
      const int s = ExpectedSquare(client.Width(), client.Height()).side;
      const std::uint32_t background = ScreenOf(d).At(client.Width() - 1, client.Height() - 1);
      // The marking colour has to differ from the background, or pixels presented beside the
      // square could not be told from untouched ones.
      ASSERT_NE(background, kPainted);

      // From here on a pixel that still has the marking colour is one the program has not
      // presented.
      Driver().PaintScreen(d, kPainted);
      Driver().Click(d, IDC_RENDER);
      Shown shown = ScreenOf(d);
      int inside = 0;
      int outside = 0;  // right of the button column, where nothing was drawn
      for (int y = 0; y < client.Height(); ++y) {
        for (int x = kImageMarginLeft; x < client.Width(); ++x) {
          const int sx = x - kImageMarginLeft;
          const int sy = y - kImageMarginTop;
          if (sx >= 0 && sy >= 0 && sx < s && sy < s) {
            inside += shown.At(x, y) != Source(sx, sy, s);
          } else {
            // CompareSquare() cannot serve here: it wants the background beside the square, while
            // after a click the marking colour must still be there.
            outside += shown.At(x, y) != kPainted;
          }
        }
      }
      EXPECT_EQ(inside, 0) << "the square after the click";
      EXPECT_EQ(outside, 0) << "pixels beside the square presented by the click";

      // Marks the square as well, so the paint message has to bring back the picture and its
      // surroundings, not just the part the click left out.
      Driver().PaintScreen(d, kPainted);
      Driver().Paint(d);
      const Mismatches painted = CompareSquare(d);
      EXPECT_EQ(painted.inside, 0);
      EXPECT_EQ(painted.outside, 0) << "a paint message presents the whole window";
      Driver().Click(d, kIdOk);
    });
  }
}

TEST_F(Contract, ThePictureSaysWhatTheSquareShowsAndRenderTellsOfTheChange) {
  // What a screen reader would be told, against what the dialog says of a
  // square at (left, top) of that side showing that content.
  const auto expect = [](const std::optional<AccessiblePicture>& told, ImageContent content, int side) {
    // The ASSERT leaves this lambda, not the test, and keeps the lines below from reading an empty
    // optional.
    ASSERT_TRUE(told) << "no picture";
    const AccessiblePicture expected = *DescribePicture(content, side);
    EXPECT_EQ(told->name, expected.name);
    EXPECT_EQ(told->description, expected.description);
    EXPECT_EQ(told->rect.left, kImageMarginLeft);
    EXPECT_EQ(told->rect.top, kImageMarginTop);
    EXPECT_EQ(told->rect.Width(), side);
    EXPECT_EQ(told->rect.Height(), side);
  };
  CRenderDlg dlg;
  Driver().Run(dlg, [&](CDialogBase& d) {
    Driver().Resize(d, 642, 532);
    Driver().Paint(d);
    // Reading the events also empties the list, so what comes later can be put down to the clicks.
    Driver().PictureEvents(d);  // whatever the window's first showing raised
    {
      SCOPED_TRACE("the test pattern");
      expect(Driver().Picture(d), ImageContent::kTestPattern, 512);
    }

    Driver().Click(d, IDC_RENDER);
    {
      SCOPED_TRACE("rendered");
      expect(Driver().Picture(d), ImageContent::kScene, 512);
      // One event of each kind and the name first: the order is part of what is checked.
      EXPECT_EQ(Driver().PictureEvents(d), (std::vector<std::string>{"name", "description"}));
    }

    Driver().Click(d, IDC_RENDER);
    EXPECT_EQ(Driver().PictureEvents(d), std::vector<std::string>()) << "the same picture again";

    // A smaller window: the square and the size it is said to be shown at
    // follow, with no event (nothing was rendered).
    Driver().Resize(d, 650, 400);
    Driver().Paint(d);
    {
      SCOPED_TRACE("smaller");
      expect(Driver().Picture(d), ImageContent::kScene, 380);
      EXPECT_EQ(Driver().PictureEvents(d), std::vector<std::string>());
    }
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Contract, PaintDrawsTheLargestSquareThatFits) {
  // The margins take 130 pixels of the width and 20 of the height, and the smaller remainder is
  // the side: 900 x 300 leaves 770 by 280, so 280. A width of 131 leaves 1; 130 leaves 0, as does
  // a height of 20.
  struct Row {
    int width, height;
    int side;
  } rows[] = {
      {650, 400, 380}, {642, 532, 512}, {900, 300, 280}, {300, 700, 170}, {1000, 1000, 870},
      {131, 400, 1},   {130, 400, 0},   {400, 20, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    CRenderDlg dlg;
    Driver().Run(dlg, [&](CDialogBase& d) {
      Driver().Resize(d, row.width, row.height);
      // The window must really have taken the size, or the side in the table would be checked
      // against another one.
      ASSERT_EQ(d.GetClientRect().Width(), row.width);
      ASSERT_EQ(d.GetClientRect().Height(), row.height);
      // The program's own answer against the table; CompareSquare() below then checks the pixels
      // against the tests' separate calculation.
      EXPECT_EQ(ImageSide(d.GetClientRect()), row.side);
      Driver().Paint(d);
      const Mismatches m = CompareSquare(d);
      EXPECT_EQ(m.inside, 0);
      EXPECT_EQ(m.outside, 0);
      Driver().Click(d, kIdOk);
    });
  }
}

TEST_F(Contract, MinimisedPaintShowsTheIconCentredAndNoImage) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    Driver().Resize(d, 650, 400);
    // On false the window is still open and running, so it has to be closed before the skip, which
    // leaves just this script.
    if (!Driver().PaintMinimized(d)) {
      Driver().Click(d, kIdOk);
      GTEST_SKIP() << "this platform paints no minimised window";
    }
    const Rect client = d.GetClientRect();
    const int side = GetSystemMetric(kMetricIconWidth);
    // Adding 1 before halving puts an odd spare pixel on the left: a 32-pixel icon in 101 pixels
    // leaves 69, and x becomes 35.
    const int x = (client.Width() - side + 1) / 2;
    const int y = (client.Height() - GetSystemMetric(kMetricIconHeight) + 1) / 2;
    const Shown shown = ScreenOf(d);
    const std::uint32_t background = shown.At(0, 0);
    int icon = 0;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) icon += shown.At(x + i, y + j) != background;
    // An icon may have transparent pixels that show the background, so a quarter of its square is
    // enough: for a side of 32, more than 256 of 1024 pixels.
    EXPECT_GT(icon, side * side / 4) << "the icon's square";
    // Right of the button column, where the image would be, only the icon.
    int elsewhere = 0;
    // The columns start at the left margin scaled by the window's DPI, where the image would
    // begin, and the icon's own square is left out of the count.
    for (int j = 0; j < client.Height(); ++j)
      for (int i = ExpectedSquare(client.Width(), client.Height(), d.GetDpi() / double{kDefaultDpi}).left; i < client.Width(); ++i) {
        const bool inIcon = i >= x && i < x + side && j >= y && j < y + side;
        elsewhere += !inIcon && shown.At(i, j) != background;
      }
    EXPECT_EQ(elsewhere, 0) << "the image, or anything else, beside the icon";
    Driver().Click(d, kIdOk);
  });
}

}  // namespace
