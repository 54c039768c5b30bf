// What is the Win32 backend's own, beyond the contract: the template as
// the dialog manager takes it, the window it makes from it, the real system
// menu, the icons, the kept surface, and the paint handler's minimised
// branch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backend_driver.h"
#include "draw_image.h"
#include "frame_buffer.h"
#include "platform/dialog_core.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"
#include "scene.h"
#include "win32_dialog.h"
#include "win32_dialog_fixture.h"
#include "win32_dialog_template.h"
#include "win32_driver.h"
#include "win32_icon.h"
#include "win32_text.h"

namespace {

// A DLGTEMPLATEEX read back field by field.
class CTemplateReader {
 public:
  explicit CTemplateReader(const std::vector<WORD>& words) : m_words(words) {}

  WORD Word() { return m_words.at(m_pos++); }
  DWORD Dword() {
    const WORD low = Word();
    return static_cast<DWORD>(Word()) << 16 | low;
  }
  short Short() { return static_cast<short>(Word()); }
  std::wstring Text() {
    std::wstring text;
    for (WORD w = Word(); w != 0; w = Word()) text.push_back(static_cast<wchar_t>(w));
    return text;
  }
  // An ordinal (0xFFFF, n) as -n, or a string.
  std::wstring TextOrOrdinal(int* ordinal) {
    if (m_words.at(m_pos) == 0xFFFF) {
      ++m_pos;
      *ordinal = Word();
      return {};
    }
    *ordinal = 0;
    return Text();
  }
  void AlignToDword() { m_pos += m_pos % 2; }
  bool AtEnd() const { return m_pos == m_words.size(); }

 private:
  const std::vector<WORD>& m_words;
  std::size_t m_pos = 0;
};

struct ItemExpectation {
  DWORD id;
  int classOrdinal;
  DWORD style;  // bits that must be set
  DWORD absent;  // bits that must not be
};

struct TemplateRow {
  const char* name;
  int templateId;
  DWORD style;
  DWORD absentStyle;
  DWORD exStyle;
  std::vector<ItemExpectation> items;
};

TEST(DialogTemplate, ExtendedTemplateCarriesTheStylesFontAndControlsInOrder) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  const TemplateRow rows[] = {
      {"render dialog", IDD_RENDER_DIALOG,
       WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
       DS_MODALFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER, WS_EX_APPWINDOW,
       {{1, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {2, 0x80, kChild | WS_TABSTOP, BS_DEFPUSHBUTTON},
        {IDC_RENDER, 0x80, kChild | WS_TABSTOP, BS_DEFPUSHBUTTON}}},
      {"About box", IDD_ABOUTBOX, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
       WS_VISIBLE | WS_THICKFRAME | DS_CENTER, 0,
       {{0xFFFFFFFF, 0x82, kChild | SS_ICON, WS_TABSTOP},
        {0xFFFFFFFF, 0x82, kChild | SS_NOPREFIX, WS_TABSTOP},
        {0xFFFFFFFF, 0x82, kChild, WS_TABSTOP | SS_NOPREFIX},
        {1, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0}}},
  };
  for (const TemplateRow& row : rows) {
    SCOPED_TRACE(row.name);
    const DialogTemplate& tpl = *FindDialogTemplate(row.templateId);
    const std::vector<WORD> words = BuildDialogTemplate(tpl);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(words.data()) % 4, 0u) << "not DWORD-aligned";
    CTemplateReader r(words);
    EXPECT_EQ(r.Word(), 1);
    EXPECT_EQ(r.Word(), 0xFFFF) << "not the extended form";
    r.Dword();  // help id
    EXPECT_EQ(r.Dword(), row.exStyle);
    const DWORD style = r.Dword();
    EXPECT_EQ(style & row.style, row.style);
    EXPECT_EQ(style & row.absentStyle, 0u);
    ASSERT_EQ(r.Word(), row.items.size());
    EXPECT_EQ(r.Short(), tpl.x);
    EXPECT_EQ(r.Short(), tpl.y);
    EXPECT_EQ(r.Short(), tpl.cx);
    EXPECT_EQ(r.Short(), tpl.cy);
    EXPECT_EQ(r.Word(), 0) << "a menu";
    EXPECT_EQ(r.Word(), 0) << "a window class";
    EXPECT_EQ(r.Text(), Utf16(tpl.caption));
    EXPECT_EQ(r.Word(), 9) << "points";
    EXPECT_EQ(r.Word(), FW_NORMAL);
    EXPECT_EQ(r.Word(), MAKEWORD(FALSE, DEFAULT_CHARSET));
    EXPECT_EQ(r.Text(), L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF") << "ＭＳ Ｐゴシック";

    for (std::size_t i = 0; i < row.items.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "control " << i);
      const ControlTemplate& ctl = tpl.controls[i];
      const ItemExpectation& want = row.items[i];
      r.AlignToDword();
      r.Dword();  // help id
      EXPECT_EQ(r.Dword(), 0u) << "extended style";
      const DWORD itemStyle = r.Dword();
      EXPECT_EQ(itemStyle & want.style, want.style);
      EXPECT_EQ(itemStyle & want.absent, 0u);
      EXPECT_EQ(r.Short(), ctl.x);
      EXPECT_EQ(r.Short(), ctl.y);
      EXPECT_EQ(r.Short(), ctl.cx);
      EXPECT_EQ(r.Short(), ctl.cy);
      EXPECT_EQ(r.Dword(), want.id);
      int classOrdinal = 0;
      r.TextOrOrdinal(&classOrdinal);
      EXPECT_EQ(classOrdinal, want.classOrdinal);
      int titleOrdinal = 0;
      const std::wstring title = r.TextOrOrdinal(&titleOrdinal);
      if (ctl.kind == ControlKind::Icon) {
        EXPECT_EQ(titleOrdinal, IDR_APPICON) << "the icon by number";
      } else {
        EXPECT_EQ(title, Utf16(ctl.text));
      }
      EXPECT_EQ(r.Word(), 0) << "creation data";
    }
    EXPECT_TRUE(r.AtEnd());
  }
}

class Win32Dialog : public Win32DialogTest {};

TEST_F(Win32Dialog, ControlsAreWhereTheSystemsDialogUnitsPutThem) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    const DialogTemplate& tpl = *FindDialogTemplate(IDD_RENDER_DIALOG);
    RECT client{0, 0, tpl.cx, tpl.cy};
    MapDialogRect(hwnd, &client);
    RECT actual;
    GetClientRect(hwnd, &actual);
    EXPECT_EQ(actual.right, client.right);
    EXPECT_EQ(actual.bottom, client.bottom);

    // Created in table order, which is also the order of the child list.
    HWND child = GetWindow(hwnd, GW_CHILD);
    for (const ControlTemplate& ctl : tpl.controls) {
      SCOPED_TRACE(ctl.id);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(GetDlgCtrlID(child), ctl.id);
      // The dialog manager converts the position and the size each on
      // their own: {x, y, cx, cy} through the dialog's own conversion.
      RECT want{ctl.x, ctl.y, ctl.cx, ctl.cy};
      MapDialogRect(hwnd, &want);
      RECT got;
      GetWindowRect(child, &got);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&got), 2);
      EXPECT_EQ(got.left, want.left);
      EXPECT_EQ(got.top, want.top);
      EXPECT_EQ(got.right - got.left, want.right);
      EXPECT_EQ(got.bottom - got.top, want.bottom);
      EXPECT_LT(got.right, kImageMarginLeft) << "reaches the image";
      child = GetWindow(child, GW_HWNDNEXT);
    }

    // The focus starts on "OK", the default button, and Tab goes round.
    EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, kIdOk));
    EXPECT_EQ(LOWORD(SendMessageW(hwnd, DM_GETDEFID, 0, 0)), kIdOk);
    HWND item = GetDlgItem(hwnd, kIdOk);
    for (int id : {kIdCancel, IDC_RENDER, kIdOk}) {
      item = GetNextDlgTabItem(hwnd, item, FALSE);
      EXPECT_EQ(GetDlgCtrlID(item), id);
    }
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Dialog, SystemMenuEndsWithSeparatorAndAboutItem) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    const std::vector<MenuEntry> entries = SystemMenuEntries(WindowHandle(d));
    ASSERT_GE(entries.size(), 3u);
    const MenuEntry& separator = entries[entries.size() - 2];
    const MenuEntry& about = entries.back();
    EXPECT_TRUE(separator.separator);
    EXPECT_FALSE(about.separator);
    EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(about.text, Utf16(FindString(IDS_ABOUTBOX)));
    // The system's own Close is there before them.
    bool close = false;
    for (std::size_t i = 0; i + 2 < entries.size(); ++i) close |= entries[i].id == SC_CLOSE;
    EXPECT_TRUE(close);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Dialog, BothIconsAreSetAndTheDragIconIsTheBigOne) {
  const IconHandle icon = native::LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(native::LoadIcon(IDR_APPICON), icon) << "loaded once";
  EXPECT_EQ(native::LoadIcon(4242), nullptr);
  const struct {
    HICON handle;
    int side;
  } sizes[] = {{icon->big, GetSystemMetrics(SM_CXICON)}, {icon->small, GetSystemMetrics(SM_CXSMICON)}};
  for (const auto& size : sizes) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(size.handle, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size.side);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }

  CRenderDlg dlg;
  Driver().Run(dlg, [icon](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), icon->big);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), icon->small);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)), icon->big);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Dialog, SurfaceIsKeptUntilTheClientSizeChanges) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    Driver().Resize(d, 642, 532);
    Driver().Paint(d);
    CSurface* first = d.GetDC();
    ASSERT_NE(first, nullptr);
    const std::uint32_t* bits = first->Row(0);
    d.ReleaseDC(first);
    Driver().Paint(d);
    CSurface* again = d.GetDC();
    EXPECT_EQ(again->Row(0), bits) << "made anew at the same size";
    EXPECT_EQ(again->Width(), 642);
    const std::uint32_t corner = again->GetPixel(kImageMarginLeft, kImageMarginTop);
    d.ReleaseDC(again);

    Driver().Resize(d, 700, 600);
    CSurface* grown = d.GetDC();
    EXPECT_EQ(grown->Width(), 700);
    EXPECT_EQ(grown->Height(), 600);
    EXPECT_EQ(grown->GetPixel(kImageMarginLeft, kImageMarginTop), corner) << "the overlap is kept";
    d.ReleaseDC(grown);
    Driver().Click(d, kIdOk);
  });
}

// The DIB outlives a smaller size: shrinking and growing back within it
// allocates nothing while the size needs at least half its words, and below
// that it is given back for a DIB of the size. What every size held stays
// where it overlaps the next; what lay beyond the smaller size is
// background when the window grows again, not what the larger size had
// there. The pixels watched beyond the smaller size lie in the margins,
// outside the square of every size: a paint message that Wine may send as
// the window grows draws the square again, but only erases the margins.
TEST_F(Win32Dialog, SurfaceMemoryIsReusedWithinTheLargestSize) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    Driver().Resize(d, 1000, 800);
    Driver().Paint(d);  // the test pattern at s = 780
    CSurface* dc = d.GetDC();
    const std::uint32_t* bits = dc->Row(0);
    const std::uint32_t kept = dc->GetPixel(600, 100);
    // Compared with the top byte set: GDI's erase leaves it 0, the fill of a
    // new size sets it.
    const std::uint32_t background = dc->GetPixel(999, 799) | 0xFF000000u;
    // Beyond the smaller width within its height, and beyond both; right of
    // the square, which ends at x = 899 at every size here.
    const ColorRef mark = 0x0000FF;
    dc->SetPixel(950, 100, mark);
    dc->SetPixel(950, 795, mark);
    ASSERT_NE(dc->GetPixel(950, 100) | 0xFF000000u, background);
    ASSERT_NE(dc->GetPixel(950, 795) | 0xFF000000u, background);
    d.ReleaseDC(dc);

    // Within half the DIB's words it is kept; below, a new DIB of the size
    // alone (the stride says the width of the DIB), and past it one again;
    // either way what the sizes in between covered stays, and only that.
    struct Row {
      const char* name;
      int width, height;
      bool reused;
      int stride;
    } rows[] = {{"to half the words", 650, 616, true, 1000},
                {"back to the largest", 1000, 800, true, 1000},
                {"below half the words: given back", 650, 400, false, 650},
                {"back to the largest, past it", 1000, 800, false, 1000}};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Driver().Resize(d, row.width, row.height);
      dc = d.GetDC();
      if (row.reused) {
        EXPECT_EQ(dc->Row(0), bits) << "a new DIB for a size within the bound";
      }
      EXPECT_EQ(dc->Row(1) - dc->Row(0), row.stride) << "the DIB's width";
      bits = dc->Row(0);
      EXPECT_EQ(dc->GetPixel(600, 100), kept) << "kept through the smaller sizes";
      d.ReleaseDC(dc);
    }
    dc = d.GetDC();
    EXPECT_EQ(dc->GetPixel(950, 795) | 0xFF000000u, background) << "beyond the smaller sizes";
    EXPECT_EQ(dc->GetPixel(950, 100) | 0xFF000000u, background) << "beyond the smaller width";
    d.ReleaseDC(dc);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Dialog, AfterAShrinkWhatTheLargerSquareLeftStaysBesideTheNewOne) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    Driver().Resize(d, 1000, 800);
    Driver().Paint(d);  // the test pattern at s = 780
    Driver().Resize(d, 650, 400);  // no paint comes after a shrink
    Driver().Click(d, IDC_RENDER);  // the triangle at s = 380, drawn at once
    const std::vector<std::uint32_t> shown = ClientPixels(hwnd);
    const auto at = [&](int x, int y) { return shown.at(static_cast<std::size_t>(y * 650 + x)); };
    // Right of the new square, the old square's test pattern: red, with the
    // green of its column.
    const int x = 600;
    const int y = 100;
    const std::uint32_t old = at(x, y);
    EXPECT_EQ(old >> 16 & 0xFF, 255u);
    EXPECT_EQ(old >> 8 & 0xFF, static_cast<unsigned>((x - kImageMarginLeft) * IMAGE_SIZE / 780 / 2));
    // Inside the new one, the rendered image.
    const std::uint8_t* p = GetImage() + (256 * IMAGE_SIZE + 256) * PIXEL_BYTES;
    EXPECT_EQ(at(kImageMarginLeft + 190, kImageMarginTop + 190),
              std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Dialog, MinimisedPaintDrawsTheIconCentredOnTheBackground) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    Driver().Resize(d, 650, 400);
    Driver().Paint(d);
    ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(d.IsIconic());
    EXPECT_EQ(d.GetClientRect().Width(), 650) << "the size it is restored to";
    // A paint message while minimised: the handler's iconic branch.
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    CSurface* dc = d.GetDC();
    ASSERT_NE(dc, nullptr);
    const int side = GetSystemMetrics(SM_CXICON);
    const int x0 = (650 - side + 1) / 2;
    const int y0 = (400 - GetSystemMetrics(SM_CYICON) + 1) / 2;
    const std::uint32_t background = 0xFF000000u | GetRValue(GetSysColor(COLOR_3DFACE)) << 16 |
                                     GetGValue(GetSysColor(COLOR_3DFACE)) << 8 | GetBValue(GetSysColor(COLOR_3DFACE));
    int iconPixels = 0;
    int elsewhere = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 650; ++x) {
        const bool inIcon = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
        const bool plain = (dc->GetPixel(x, y) & 0xFFFFFFu) == (background & 0xFFFFFFu);
        if (inIcon) {
          iconPixels += !plain;
        } else {
          elsewhere += !plain;
        }
      }
    }
    d.ReleaseDC(dc);
    EXPECT_GT(iconPixels, side * side / 4) << "the icon";
    EXPECT_EQ(elsewhere, 0) << "the image, or anything else, beside the icon";
    ShowWindow(hwnd, SW_RESTORE);
    Driver().Click(d, kIdOk);
  });
}

}  // namespace
