// How the Qt backend paints: the surface, the paint message, presenting.
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include "modal_script.h"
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

// The surface's memory outlives a smaller size: shrinking and growing back
// within what it holds allocates nothing while the size needs at least half
// its words, and below that it is given back for memory of the size alone;
// every size still starts as the background, with nothing left of a larger
// size's pixels.
TEST(DialogPaint, SurfaceMemoryIsReusedWithinTheLargestSize) {
  CProbeDlg dlg;
  dlg.m_fnPaint = [](CProbeDlg&) {};
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const std::uint32_t background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    const auto resize = [&](int width, int height) {
      w.resize(width, height);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(width, height); }, 2000));
    };
    resize(700, 560);
    dlg.DrawBlock(600, 500);  // within the large size only
    // stride: the words a row of the memory holds, its width.
    struct Row {
      const char* name;
      int width, height;
      bool reused;
      int stride;
    } rows[] = {{"narrower", 500, 560, true, 700},
                {"lower", 700, 400, true, 700},
                {"both, to half the words", 490, 400, true, 700},
                {"back to the largest", 700, 560, true, 700},
                {"below half the words: given back", 400, 300, false, 400},
                {"a little larger, past it", 420, 300, false, 420},
                {"within it again", 410, 290, true, 420},
                {"wider and lower than ever", 900, 600, false, 900}};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const std::uint32_t* before = dlg.GetDC()->Row(0);
      resize(row.width, row.height);
      CSurface* dc = dlg.GetDC();
      if (row.reused) {
        EXPECT_EQ(dc->Row(0), before) << "new memory for a size within the bound";
      }
      EXPECT_EQ(dc->Row(1) - dc->Row(0), row.stride) << "the memory's width";
      EXPECT_EQ(dc->Width(), row.width);
      EXPECT_EQ(dc->Height(), row.height);
      int left = 0;
      for (int y = 0; y < dc->Height(); ++y)
        for (int x = 0; x < dc->Width(); ++x) left += dc->GetPixel(x, y) != background;
      EXPECT_EQ(left, 0) << "pixels of an earlier size";
      dlg.ReleaseDC(dc);
    }
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

}  // namespace
