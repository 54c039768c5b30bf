// How the Qt backend paints: the surface, the paint message, presenting.
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "modal_script.h"
#include "platform/native_window.h"
#include "picture.h"
#include "probe_dialog.h"
#include "qt_icon.h"

namespace {

const QString kCaption = kProbeCaption;

TEST(DialogPaint, DrawingOutsideThePaintMessageGoesStraightToTheScreen) {
  CProbeDlg dlg;
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    w.repaint();
    const int paints = dlg.m_nPaints;
    dlg.DrawBlock(200, 100);
    EXPECT_EQ(dlg.m_nPaints, paints) << "presenting called the paint handler";
    EXPECT_EQ(OnScreen(w).pixel(205, 105), kBlockPixel);
    dlg.EndDialog(7);
  });
  EXPECT_EQ(code, 7);
}

TEST(DialogPaint, DefaultErasesOnlyInsideThePaintMessage) {
  CProbeDlg dlg;
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const QRgb background = w.palette().color(QPalette::Window).rgb();
    dlg.DrawBlock(200, 100);
    dlg.Default();  // not a paint message: nothing happens
    EXPECT_EQ(OnScreen(w).pixel(205, 105), kBlockPixel);
    EXPECT_EQ(dlg.GetDC()->GetPixel(205, 105), kBlockPixel);

    // A paint handler that erases and draws elsewhere: the first block goes.
    dlg.m_fnPaint = [](CProbeDlg& d) {
      d.Default();
      d.DrawBlock(300, 100);
    };
    w.repaint();
    const QImage shown = OnScreen(w);
    EXPECT_EQ(shown.pixel(205, 105), background);
    EXPECT_EQ(shown.pixel(305, 105), kBlockPixel);
    EXPECT_EQ(dlg.GetDC()->GetPixel(205, 105), background | 0xFF000000u) << "erased means the background, opaque";
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST(DialogPaint, SurfaceFollowsTheClientAreaAndStartsAsTheBackground) {
  CProbeDlg dlg;
  dlg.m_fnPaint = [](CProbeDlg&) {};  // draws nothing, erases nothing
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const std::uint32_t background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    dlg.DrawBlock(0, 0);
    const QSize client(333, 222);
    w.resize(client);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == client; }, 2000));
    const Rect rect = dlg.GetClientRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.Width(), client.width());
    EXPECT_EQ(rect.Height(), client.height());
    CSurface* dc = dlg.GetDC();
    EXPECT_EQ(dc->Width(), client.width());
    EXPECT_EQ(dc->Height(), client.height());
    EXPECT_EQ(dc->GetPixel(0, 0), background);
    EXPECT_EQ(dc->GetPixel(client.width() - 1, client.height() - 1), background);
    dlg.ReleaseDC(dc);
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST(DialogPaint, IconBackgroundIsOpaqueAndTheIconLandsWhereAsked) {
  CProbeDlg dlg;
  const IconHandle icon = CAppBase::Get()->LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  dlg.m_fnPaint = [icon](CProbeDlg& d) {
    CPaintContext dc(&d);
    d.EraseIconBackground(dc.Surface());
    d.DrawIcon(dc.Surface(), 40, 50, icon);
  };
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const QImage shown = Grabbed(w);
    const std::uint32_t background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    CSurface* dc = dlg.GetDC();
    EXPECT_EQ(dc->GetPixel(0, 0), background) << "opaque background";
    EXPECT_EQ(shown.pixel(0, 0), background);
    // The icon's opaque pixels as they are, its transparent ones showing the
    // background.
    int mismatches = 0;
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb px = icon->big.pixel(x, y);
        opaque += qAlpha(px) == 255;
        const std::uint32_t want = qAlpha(px) == 255 ? px : background;
        mismatches += dc->GetPixel(40 + x, 50 + y) != want;
      }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(dc->GetPixel(39, 50), background);
    EXPECT_EQ(dc->GetPixel(72, 82), background);
    dlg.ReleaseDC(dc);
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

const auto kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

std::size_t PageRounded(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// Bytes of the `span` from `start` that are in memory now, a page at a
// time.
std::size_t ResidentBytes(const void* start, std::size_t span) {
  std::vector<unsigned char> pages(PageRounded(span) / kPage);
  if (mincore(const_cast<void*>(start), span, pages.data()) != 0) {
    ADD_FAILURE() << "mincore: " << std::strerror(errno);
    return 0;
  }
  return static_cast<std::size_t>(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) *
         kPage;
}

// The surface's memory outlives a smaller size: shrinking and growing back
// allocates nothing, and what the larger sizes wrote stays in memory while
// the size needs at least 1 / kSurfaceSlack of it; below that it goes back
// to the system. Every size still starts as the background, with nothing
// left of a larger size's pixels.
TEST(DialogPaint, SurfaceMemoryIsReusedWithinTheLargestSize) {
  CProbeDlg dlg;
  dlg.m_fnPaint = [](CProbeDlg&) {};
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const std::uint32_t background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    const auto resize = [&](int width, int height) {
      w.resize(width, height);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(width, height); }, 2000));
    };
    resize(300, 200);  // whatever the first size left in memory goes
    resize(700, 560);
    const std::uint32_t* first = dlg.GetDC()->Row(0);
    const std::size_t largest = 700 * 560 * sizeof(std::uint32_t);
    dlg.DrawBlock(600, 500);  // within the large size only
    struct Row {
      const char* name;
      int width, height;
      int residentWords;  // of those the largest size wrote, in memory
    } rows[] = {{"narrower", 500, 560, 700 * 560},
                {"lower", 700, 400, 700 * 560},
                {"both, to half the words", 490, 400, 700 * 560},
                {"back to the largest", 700, 560, 700 * 560},
                {"below half the words: given back", 400, 300, 400 * 300},
                {"within it again", 410, 290, 400 * 300}};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      resize(row.width, row.height);
      CSurface* dc = dlg.GetDC();
      ASSERT_EQ(dc->Row(0), first) << "new memory for a size within the largest";
      EXPECT_EQ(dc->Width(), row.width);
      EXPECT_EQ(dc->Height(), row.height);
      const std::size_t need = static_cast<std::size_t>(row.width * row.height) * sizeof(std::uint32_t);
      // Of the words the largest size wrote, those in memory.
      const std::size_t resident = ResidentBytes(first, largest);
      EXPECT_EQ(resident, PageRounded(static_cast<std::size_t>(row.residentWords) * sizeof(std::uint32_t)));
      EXPECT_LE(resident, PageRounded(kSurfaceSlack * need)) << "more than the bound in memory";
      int left = 0;
      for (int y = 0; y < dc->Height(); ++y)
        for (int x = 0; x < dc->Width(); ++x) left += dc->GetPixel(x, y) != background;
      EXPECT_EQ(left, 0) << "pixels of an earlier size";
      dlg.ReleaseDC(dc);
    }
    resize(900, 600);
    CSurface* dc = dlg.GetDC();
    EXPECT_EQ(dc->Width(), 900);
    EXPECT_EQ(dc->GetPixel(899, 599), background);
    dlg.ReleaseDC(dc);
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

}  // namespace
