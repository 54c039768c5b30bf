// The render dialog: its system menu, icons, buttons and painting.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dialog_fixture.h"
#include "draw_image.h"
#include "platform/dialog_core.h"
#include "render_app.h"
#include "render_dlg.h"
#include "resource.h"
#include "triangle.h"

namespace {

using Item = std::tuple<unsigned, unsigned, std::string>;

// Drives the render dialog as a user would, through its system menu, buttons, resizes and paints,
// and compares the window's record and screen with what the frame buffer holds. Each test queues
// its script and runs a CRenderDlg; where the About box is expected, its script is queued first,
// because it opens nested inside the main script. Loops over rows reset the backend each time
// round, so the runs and counts they read belong to one row. Menu items are turned into tuples
// here so that whole menus can be compared at once.
std::vector<Item> Items(const std::vector<MenuItem>& items) {
  std::vector<Item> out;
  for (const MenuItem& item : items) out.emplace_back(item.flags, item.id, item.text);
  return out;
}

// Returns a copy, so a menu taken before a command can be compared with the one after it. A
// missing menu reads as an empty list.
std::vector<Item> MenuOf(CDialogBase& dlg) {
  CMenu* menu = dlg.GetSystemMenu(false);
  return menu ? Items(menu->Items()) : std::vector<Item>{};
}

IconHandle AppIcon() { return g_app.LoadIcon(IDR_APPICON); }

using RenderDlgTest = DialogTest;

TEST_F(RenderDlgTest, InitDialogAppendsAboutItemUnlessItsStringIsEmpty) {
  struct Row {
    const char* name;
    // No value leaves the resource string in place, while an empty string is a real override.
    std::optional<std::string> text;  // overrides string 101
    std::vector<Item> appended;
  } rows[] = {
      {"resource string", std::nullopt,
       {{kMenuSeparator, 0, ""}, {kMenuString, IDM_ABOUTBOX, "Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)..."}}},
      {"other text", "About", {{kMenuSeparator, 0, ""}, {kMenuString, IDM_ABOUTBOX, "About"}}},
      {"empty string", "", {}},
  };
  // A null handle here would let the icon comparisons below pass on two nulls.
  ASSERT_NE(AppIcon(), nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recording::Reset();
    if (row.text) recording::OverrideString(IDS_ABOUTBOX, *row.text);
    CRenderDlg dlg;
    Run(dlg, [&](CDialogBase& d) {
      // The expected menu is the platform's items followed by the appended ones, so the order
      // counts too. With an empty string the separator must stay away as well, or the menu would
      // end in a bare line.
      std::vector<Item> expected = Items(recording::PlatformMenuItems());
      expected.insert(expected.end(), row.appended.begin(), row.appended.end());
      EXPECT_EQ(MenuOf(d), expected);

      const auto& icons = recording::Record(d).icons;
      // The dialog sets its icon twice, the big one first and the small one second, both with the
      // same handle.
      ASSERT_EQ(icons.size(), 2u);
      EXPECT_TRUE(icons[0].big);
      EXPECT_FALSE(icons[1].big);
      EXPECT_EQ(icons[0].icon, AppIcon());
      EXPECT_EQ(icons[1].icon, AppIcon());
    });
    ASSERT_EQ(recording::Runs().size(), 1u);
    EXPECT_TRUE(recording::Runs()[0].initResult);
  }
}

// The low four bits of a system command belong to the platform and are masked off before the
// comparison: 0x0013 and 0x001F both become 0x0010 and open the About box, while 0x0020 stays a
// different command.
TEST_F(RenderDlgTest, SysCommandOpensAboutBoxOnlyForItsIdAndClosesOnClose) {
  struct Row {
    const char* name;
    unsigned id;
    bool about;   // the About box runs
    bool closes;  // the render dialog ends with kIdCancel
  } rows[] = {
      {"About", 0x0010, true, false},
      {"About with platform bits", 0x0013, true, false},
      {"About with all low bits", 0x001F, true, false},
      {"next command", 0x0020, false, false},
      {"move", 0xF010, false, false},
      {"close", kSysClose, false, true},
      {"close with platform bits", kSysClose | 0x3, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recording::Reset();
    if (row.about) {
      recording::OnModal(IDD_ABOUTBOX, [](CDialogBase& about) {
        // Nested: the render dialog's run is still in progress.
        ASSERT_EQ(recording::Runs().size(), 2u);
        EXPECT_FALSE(recording::Runs()[0].finished);
        EXPECT_EQ(recording::Runs()[1].depth, 1);
        // Ends the nested run. Only then does the SysCommand() call in the outer script return.
        recording::Click(about, kIdOk);
      });
    }
    CRenderDlg dlg;
    const int result = Run(dlg, [&](CDialogBase& d) {
      // Puts the image on the screen first, so that the comparison after the command would notice
      // an erase or a redraw with other content.
      recording::Paint(d);
      const std::vector<std::uint32_t> screen = recording::Screen(d);
      const std::vector<Item> menu = MenuOf(d);
      recording::SysCommand(d, row.id);
      // What the dialog did not take is the platform's own handling.
      const std::vector<unsigned> platformsOwn =
          row.about || row.closes ? std::vector<unsigned>{} : std::vector<unsigned>{row.id};
      // A command the dialog handles must not reach the default handling as well, and one it does
      // not know must reach it exactly once, with its id unchanged.
      EXPECT_EQ(recording::Record(d).defaultSysCommands, platformsOwn);
      // The dialog has ended by now, and a further click would throw.
      if (row.closes) return;
      EXPECT_EQ(recording::Screen(d), screen);
      EXPECT_EQ(MenuOf(d), menu);
      recording::Click(d, kIdOk);  // still running: it takes the click
    });
    const int expected = row.closes ? kIdCancel : kIdOk;
    EXPECT_EQ(result, expected);
    // Runs are listed in the order they started, so the render dialog is at 0 and the nested About
    // box at 1, although the About box ends first.
    const auto& runs = recording::Runs();
    ASSERT_EQ(runs.size(), row.about ? 2u : 1u);
    EXPECT_EQ(runs[0].endCode, expected);
    if (row.about) {
      EXPECT_EQ(runs[1].templateId, IDD_ABOUTBOX);
      EXPECT_EQ(runs[1].endCode, kIdOk);
    }
  }
}

TEST_F(RenderDlgTest, ChoosingTheAboutItemOpensTheAboutBox) {
  recording::OnModal(IDD_ABOUTBOX, [](CDialogBase& about) { recording::Click(about, kIdOk); });
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    // The About item is the last one, because the dialog appends it after the platform's own
    // items.
    recording::ChooseSystemMenuItem(d, d.GetSystemMenu(false)->Items().size() - 1);
    recording::Click(d, kIdOk);
  });
  ASSERT_EQ(recording::Runs().size(), 2u);
  EXPECT_EQ(recording::Runs()[1].templateId, IDD_ABOUTBOX);
}

TEST_F(RenderDlgTest, OkAndCancelEndTheDialogWithTheirIds) {
  for (const int id : {kIdOk, kIdCancel}) {
    SCOPED_TRACE(id);
    recording::Reset();
    CRenderDlg dlg;
    // The id must come back twice, as the result of DoModal() and as the recorded end code; a run
    // that merely ran out of script would have no end code.
    EXPECT_EQ(Run(dlg, [id](CDialogBase& d) { recording::Click(d, id); }), id);
    EXPECT_EQ(recording::Runs().at(0).endCode, id);
  }
}

TEST_F(RenderDlgTest, RenderDrawsTheTriangleAtOnceWithoutErasing) {
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    recording::Resize(d, 642, 532);  // the image one to one
    // The pixel lies outside the image, so drawing the image leaves it alone and only an erase can
    // remove it.
    MarkPixel(d, 0, 0);
    const int presented = recording::Record(d).presentations;
    // Read before the click, because rendering overwrites the test pattern in the same frame
    // buffer.
    const std::uint32_t patternCentre = ShownSource(256, 256);

    recording::Click(d, IDC_RENDER);
    EXPECT_GT(recording::Record(d).presentations, presented);
    EXPECT_EQ(recording::Record(d).erases, 0);
    EXPECT_NE(ScreenAt(d, 0, 0), 0u) << "the click erased the window";

    // The rendered picture: background in the corner, triangle in the centre.
    std::uint8_t bg[PIXEL_BYTES] = {};
    ColorToBytes(bg, g_bgColor);
    EXPECT_EQ(ScreenAt(d, kImageMarginLeft, kImageMarginTop), Shown(bg));
    // The centre must differ from the background and, below, from the old pattern: the first shows
    // that a triangle was drawn, the second that the buffer really changed.
    EXPECT_NE(ScreenAt(d, kImageMarginLeft + 256, kImageMarginTop + 256), Shown(bg));
    EXPECT_NE(ShownSource(256, 256), patternCentre);
    for (int row = 0; row < IMAGE_SIZE; ++row) {
      for (int col = 0; col < IMAGE_SIZE; ++col) {
        // At one to one an offset on the screen is the same offset in the buffer, so the whole
        // picture is compared without any scaling.
        ASSERT_EQ(ScreenAt(d, kImageMarginLeft + col, kImageMarginTop + row), ShownSource(row, col))
            << "row " << row << ", column " << col;
      }
    }

    const std::vector<std::uint32_t> first = recording::Screen(d);
    recording::Click(d, IDC_RENDER);
    // A second render must give the same screen, so nothing may pile up in the buffer from one
    // click to the next.
    EXPECT_EQ(recording::Screen(d), first);
    recording::Click(d, kIdOk);
  });
}

TEST_F(RenderDlgTest, PaintErasesThenDrawsTheImage) {
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    recording::Resize(d, 650, 400);
    MarkPixel(d, 0, 0);
    // Both marks lie outside the image, which covers columns 120 to 499 and rows 10 to 389 here,
    // so their loss can come only from the erase.
    MarkPixel(d, 649, 399);
    recording::Paint(d);
    EXPECT_EQ(recording::Record(d).erases, 1);
    EXPECT_EQ(ScreenAt(d, 0, 0), 0u);
    EXPECT_EQ(ScreenAt(d, 649, 399), 0u);
    // The image after the erase: its corners are there.
    EXPECT_EQ(ScreenAt(d, 120, 10), ShownSource(0, 0));
    // The last image pixel is at offset 379 in a square of 380, and 379 * 512 / 380 = 510.65 is
    // cut to 510.
    EXPECT_EQ(ScreenAt(d, 499, 389), ShownSource(510, 510));
    recording::Click(d, kIdOk);
  });
}

// The icon's corner is (size - 32 + 1) / 2, cut toward zero: 650 gives 619 / 2 = 309, 31 gives 0,
// and 20 gives -11 / 2 = -5, so an icon larger than the client starts outside it.
TEST_F(RenderDlgTest, IconicPaintDrawsTheCentredIconOnAnErasedBackground) {
  struct Row {
    const char* name;
    int width, height;
    int x, y;  // the icon's top left
  } rows[] = {
      {"wide", 650, 400, 309, 184},
      {"template size", 489, 444, 229, 206},
      {"one more than the icon", 33, 33, 1, 1},
      {"one less than the icon", 31, 31, 0, 0},
      {"smaller than the icon", 20, 20, -5, -5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recording::Reset();
    CRenderDlg dlg;
    Run(dlg, [&](CDialogBase& d) {
      recording::Resize(d, row.width, row.height);
      // In the two large clients this corner is outside the icon, so the mark would survive if the
      // background were not erased.
      MarkPixel(d, row.width - 1, row.height - 1);
      recording::SetIconic(d, true);
      recording::Paint(d);

      const recording::WindowRecord& rec = recording::Record(d);
      // One paint must draw the icon once; the assertion also guards the index used below.
      ASSERT_EQ(rec.iconDraws.size(), 1u);
      EXPECT_EQ(rec.iconDraws[0].x, row.x);
      EXPECT_EQ(rec.iconDraws[0].y, row.y);
      EXPECT_EQ(rec.iconDraws[0].icon, AppIcon());
      EXPECT_EQ(rec.iconErases, 1);
      // Only the icon is on the screen: the erase came first, no image after.
      for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
          // Works for negative corners too: at 20 x 20 the icon spans -5 to 26, so each pixel of
          // the client must show it.
          const bool icon = x >= row.x && x < row.x + recording::kIconSide && y >= row.y &&
                            y < row.y + recording::kIconSide;
          ASSERT_EQ(ScreenAt(d, x, y), icon ? 0xFF000000u | recording::kIconMarker : 0u)
              << "x " << x << ", y " << y;
        }
      }
      recording::Click(d, kIdOk);
    });
  }
}

TEST_F(RenderDlgTest, QueryDragIconGivesTheAppIcon) {
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    EXPECT_EQ(recording::QueryDragIcon(d), AppIcon());
    // Needed besides the comparison, which two null handles would also satisfy.
    EXPECT_NE(recording::QueryDragIcon(d), nullptr);
    recording::Click(d, kIdOk);
  });
}

}  // namespace
