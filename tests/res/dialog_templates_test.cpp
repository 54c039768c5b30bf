/*
 * Compares the dialog templates that FindDialogTemplate returns with two hand-written tables, one
 * row per dialog and one per control. A control row is matched to its dialog by number and then to
 * the template's control by position, so the order of the rows is part of what is checked. The
 * geometry test takes only the dialog numbers from the tables and measures the templates against
 * themselves, and the last test asks for numbers that belong to no dialog.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "license_notice.h"
#include "resource.h"
#include "resources.h"

namespace {

// Non-ASCII texts are spelled as code points, so that a half-width letter
// turned full-width (or the reverse) in the resource source shows up here.
constexpr std::string_view kCancel = "\uFF77\uFF6C\uFF9D\uFF7E\uFF99";  // half-width katakana
// The letters and katakana are full-width but the space between them is the ASCII one, so a
// full-width space in the resource would fail the comparison.
constexpr std::string_view kFont = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
// The About box's second line is the copyright notice of LICENSE.
const std::string kNotice = LicenseNotice();

// The dialog field picks the template a row belongs to; name serves only to label failures.
struct ExpectedControl {
  const char* name;
  int dialog;
  ControlKind kind;
  int id;
  // A view, not a copy: the row for the notice points into kNotice, which must therefore be
  // defined before kControls and live as long.
  std::string_view text;
  int resourceId;
  int x, y, cx, cy;
  unsigned style;
};

// Every control of every dialog, each dialog's in creation and tab order.
const ExpectedControl kControls[] = {
    {"render OK", IDD_RENDER_DIALOG, ControlKind::DefPushButton, 1, "OK", 0, 7, 7, 50, 14, kCtlTabStop},
    {"render Cancel", IDD_RENDER_DIALOG, ControlKind::PushButton, 2, kCancel, 0, 7, 28, 50, 14, kCtlTabStop},
    {"render Render", IDD_RENDER_DIALOG, ControlKind::PushButton, 1000, "Render", 0, 7, 49, 51, 28, kCtlTabStop},
    {"about icon", IDD_ABOUTBOX, ControlKind::Icon, -1, "", 128, 11, 17, 20, 20, 0},
    {"about version", IDD_ABOUTBOX, ControlKind::Text, -1, "Pelora Version 1.0", 0, 40, 10, 119, 8, kCtlNoPrefix},
    {"about second line", IDD_ABOUTBOX, ControlKind::Text, -1, kNotice, 0, 40, 25, 119, 8, 0},
    {"about OK", IDD_ABOUTBOX, ControlKind::DefPushButton, 1, "OK", 0, 178, 7, 50, 14, kCtlTabStop},
};

struct ExpectedDialog {
  const char* name;
  int id;
  std::string_view caption;
  int cx, cy;
  unsigned style;
};

// The control and geometry tests walk this table too, so a dialog left out here has none of its
// controls checked.
const ExpectedDialog kDialogs[] = {
    // Resizable and in the taskbar, without a minimise or maximise box.
    {"render dialog", IDD_RENDER_DIALOG, "Pelora", 326, 273,
     kDlgPopup | kDlgVisible | kDlgCaption | kDlgSysMenu | kDlgSizeBorder | kDlgAppWindow},
    // A fixed frame: no sizing border.
    {"about box", IDD_ABOUTBOX,
     "Pelora\u306E\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831", 235, 55,
     kDlgPopup | kDlgModalFrame | kDlgCaption | kDlgSysMenu},
};

TEST(DialogTemplates, HaveTheirCaptionsFramesAndFont) {
  for (const ExpectedDialog& e : kDialogs) {
    SCOPED_TRACE(e.name);
    const DialogTemplate* dlg = FindDialogTemplate(e.id);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->id, e.id);
    EXPECT_EQ(dlg->caption, e.caption);
    EXPECT_EQ(dlg->x, 0);
    EXPECT_EQ(dlg->y, 0);
    EXPECT_EQ(dlg->cx, e.cx);
    EXPECT_EQ(dlg->cy, e.cy);
    EXPECT_EQ(dlg->style, e.style);
    EXPECT_EQ(dlg->fontFace, kFont);
    EXPECT_EQ(dlg->fontPoints, 9);
  }
}

TEST(DialogTemplates, HaveTheirControlsInOrder) {
  for (const ExpectedDialog& d : kDialogs) {
    const DialogTemplate* dlg = FindDialogTemplate(d.id);
    ASSERT_NE(dlg, nullptr) << d.name;
    std::vector<const ExpectedControl*> expected;
    for (const ExpectedControl& e : kControls) {
      if (e.dialog == d.id) expected.push_back(&e);
    }
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(dlg->controls.size(), expected.size()) << d.name;

    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ExpectedControl& e = *expected[i];
      const ControlTemplate& c = dlg->controls[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(c.kind, e.kind);
      EXPECT_EQ(c.id, e.id);
      EXPECT_EQ(c.text, e.text);
      EXPECT_EQ(c.resourceId, e.resourceId);
      EXPECT_EQ(c.x, e.x);
      EXPECT_EQ(c.y, e.y);
      EXPECT_EQ(c.cx, e.cx);
      EXPECT_EQ(c.cy, e.cy);
      EXPECT_EQ(c.style, e.style);
    }
  }
}

TEST(DialogTemplates, ControlsLieInsideTheClientAreaWithoutOverlapping) {
  for (const ExpectedDialog& d : kDialogs) {
    const DialogTemplate* dlg = FindDialogTemplate(d.id);
    ASSERT_NE(dlg, nullptr) << d.name;
    const std::span<const ControlTemplate> cs = dlg->controls;
    for (std::size_t i = 0; i < cs.size(); ++i) {
      SCOPED_TRACE(std::string(d.name) + ", control " + std::to_string(i));
      EXPECT_GE(cs[i].x, 0);
      EXPECT_GE(cs[i].y, 0);
      EXPECT_LE(cs[i].x + cs[i].cx, dlg->cx);
      EXPECT_LE(cs[i].y + cs[i].cy, dlg->cy);
      for (std::size_t j = i + 1; j < cs.size(); ++j) {
        // Two rectangles are apart when one ends at or before the other's start on either axis, so
        // touching edges pass. The render dialog's OK ends at 7 + 14 = 21 and Cancel starts at 28,
        // which the third comparison accepts.
        const bool apart = cs[i].x + cs[i].cx <= cs[j].x || cs[j].x + cs[j].cx <= cs[i].x ||
                           cs[i].y + cs[i].cy <= cs[j].y || cs[j].y + cs[j].cy <= cs[i].y;
        EXPECT_TRUE(apart) << "overlaps control " << j;
      }
    }
  }
}

// A number in use for a string, an icon or a control must give null here, not some dialog.
TEST(DialogTemplates, UnknownNumbersHaveNone) {
  for (int id : {0, -1, IDS_ABOUTBOX, IDR_APPICON, IDC_RENDER}) {
    EXPECT_EQ(FindDialogTemplate(id), nullptr) << id;
  }
}

}  // namespace
