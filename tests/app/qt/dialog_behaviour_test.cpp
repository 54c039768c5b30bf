// The platform's dialog behaviour on the Qt backend, seen through a dialog
// whose handlers record what reaches them and draw what a test asks.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "modal_script.h"
#include "picture.h"
#include "qt_icon.h"
#include "platform/platform.h"
#include "resource.h"

namespace {

// Runs real modal dialogs and checks what their handlers receive, what lands on the surface and
// screen, and what DoModal() returns. RunModal() starts the dialog and calls the test's lambda
// once the window is active and exposed; the lambda then acts on the Qt window and on the probe.
// The script has no further step after that, so the lambda itself has to bring the dialog to an
// end. Tests that end the dialog during initialisation call DoModal() directly, because no window
// comes up for a script to find.
const QString kCaption = QStringLiteral("Pelora");

constexpr ColorRef kRed = 0x0000FF;
// The same red as kRed in the surface's own layout: kRed holds red in its lowest byte, this one
// has alpha on top and red in the next byte.
constexpr std::uint32_t kRedPixel = 0xFFFF0000u;

// Each std::function replaces the base handler while it is set and leaves the base in charge while
// it is empty, so a test can swap behaviour in the middle of a run. OnCommand differs: it records
// and still calls the base. The using declarations open members to the tests.
class CProbeDlg : public CDialogBase {
 public:
  CProbeDlg() : CDialogBase(IDD_RENDER_DIALOG) {}

  std::function<bool(CProbeDlg&)> onInit;
  std::function<void(CProbeDlg&)> onPaint;
  std::function<void(CProbeDlg&, unsigned)> onSysCommand;
  std::vector<std::pair<int, int>> commands;  // (id, code)
  // Counted before the handler is chosen, so paints taken over by onPaint count too.
  int paints = 0;

  using CDialogBase::Default;
  using CDialogBase::DrawIcon;
  using CDialogBase::EraseIconBackground;

  // A red block drawn through GetDC() at (x, y), 10 x 10.
  void DrawBlock(int x, int y) {
    // A block at (200, 100) covers 200 to 209 across and 100 to 109 down, which is why the tests
    // sample (205, 105).
    CSurface* dc = GetDC();
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) dc->SetPixel(x + i, y + j, kRed);
    ReleaseDC(dc);
  }

 protected:
  bool OnInitDialog() override { return onInit ? onInit(*this) : CDialogBase::OnInitDialog(); }
  void OnPaint() override {
    ++paints;
    if (onPaint) {
      onPaint(*this);
    } else {
      CDialogBase::OnPaint();
    }
  }
  void OnSysCommand(unsigned id, long param) override {
    if (onSysCommand) {
      onSysCommand(*this, id);
    } else {
      CDialogBase::OnSysCommand(id, param);
    }
  }
  void OnCommand(int id, int code) override {
    // Recorded first, then passed on, so OK and Cancel still end the dialog.
    commands.emplace_back(id, code);
    CDialogBase::OnCommand(id, code);
  }
};

TEST(DialogPaint, DrawingOutsideThePaintMessageGoesStraightToTheScreen) {
  CProbeDlg dlg;
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    // Paints at once, so the count taken next already includes this paint.
    w.repaint();
    const int paints = dlg.paints;
    dlg.DrawBlock(200, 100);
    EXPECT_EQ(dlg.paints, paints) << "presenting called the paint handler";
    EXPECT_EQ(OnScreen(w).pixel(205, 105), kRedPixel);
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
    EXPECT_EQ(OnScreen(w).pixel(205, 105), kRedPixel);
    EXPECT_EQ(dlg.GetDC()->GetPixel(205, 105), kRedPixel);

    // A paint handler that erases and draws elsewhere: the first block goes.
    dlg.onPaint = [](CProbeDlg& d) {
      d.Default();
      d.DrawBlock(300, 100);
    };
    // Runs the new handler before the screen is read: the block at 200 is erased, the one at 300
    // drawn.
    w.repaint();
    const QImage shown = OnScreen(w);
    EXPECT_EQ(shown.pixel(205, 105), background);
    EXPECT_EQ(shown.pixel(305, 105), kRedPixel);
    EXPECT_EQ(dlg.GetDC()->GetPixel(205, 105), 0u) << "erased means transparent";
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST(DialogPaint, SurfaceFollowsTheClientAreaAndStartsTransparent) {
  CProbeDlg dlg;
  dlg.onPaint = [](CProbeDlg&) {};  // draws nothing, erases nothing
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    // Marks the corner pixel that is read again after the resize, so pixels carried over from the
    // old size would show.
    dlg.DrawBlock(0, 0);
    const QSize client(333, 222);
    w.resize(client);
    // A window system may apply a resize later, so events are processed until the size arrives or
    // two seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == client; }, 2000));
    const Rect rect = dlg.GetClientRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.Width(), client.width());
    EXPECT_EQ(rect.Height(), client.height());
    CSurface* dc = dlg.GetDC();
    EXPECT_EQ(dc->Width(), client.width());
    EXPECT_EQ(dc->Height(), client.height());
    EXPECT_EQ(dc->GetPixel(0, 0), 0u);
    EXPECT_EQ(dc->GetPixel(client.width() - 1, client.height() - 1), 0u);
    dlg.ReleaseDC(dc);
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST(DialogPaint, IconBackgroundIsOpaqueAndTheIconLandsWhereAsked) {
  CProbeDlg dlg;
  const IconHandle icon = CAppBase::Get()->LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  dlg.onPaint = [icon](CProbeDlg& d) {
    CPaintContext dc(&d);
    // Has to come before DrawIcon, or the background would cover the icon.
    d.EraseIconBackground(dc.Surface());
    d.DrawIcon(dc.Surface(), 40, 50, icon);
  };
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    const QImage shown = Grabbed(w);
    // GetPixel() returns alpha as well, so the expected colour needs its alpha byte set.
    const std::uint32_t background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    CSurface* dc = dlg.GetDC();
    EXPECT_EQ(dc->GetPixel(0, 0), background) << "opaque background";
    EXPECT_EQ(shown.pixel(0, 0), background);
    // The icon's opaque pixels as they are, its transparent ones showing the
    // background.
    int mismatches = 0;
    // Counted so that a fully transparent icon cannot pass by matching the background everywhere.
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb px = icon->big.pixel(x, y);
        opaque += qAlpha(px) == 255;
        const std::uint32_t want = qAlpha(px) == 255 ? px : background;
        // Icon pixel (0, 0) is expected at (40, 50) and (31, 31) at (71, 81).
        mismatches += dc->GetPixel(40 + x, 50 + y) != want;
      }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(mismatches, 0);
    // One pixel left of the icon, and below, one pixel diagonally past its last corner.
    EXPECT_EQ(dc->GetPixel(39, 50), background);
    EXPECT_EQ(dc->GetPixel(72, 82), background);
    dlg.ReleaseDC(dc);
    dlg.EndDialog(kIdOk);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST(DialogInput, KeysAndTheCloseBoxReachTheHandlers) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
    std::pair<int, int> command;  // what OnCommand received
    bool closes;
  };
  // Help arrives with code 0 and leaves the dialog open, while Esc and Enter arrive as button
  // clicks and close it.
  const Case cases[] = {
      {"F1", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_F1); }, {kIdHelp, 0}, false},
      {"Esc", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Escape); },
       {kIdCancel, kButtonClicked}, true},
      {"Enter", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Enter); },
       {kIdOk, kButtonClicked}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProbeDlg dlg;
    const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
      c.act(w);
      // Exactly one command per key, which also makes the index below valid.
      ASSERT_EQ(dlg.commands.size(), 1u);
      EXPECT_EQ(dlg.commands[0], c.command);
      EXPECT_EQ(w.isVisible(), !c.closes);
      // F1 leaves the dialog running, so it is ended here with 99; the other keys have already set
      // the result to their command id.
      if (w.isVisible()) dlg.EndDialog(99);
    });
    EXPECT_EQ(code, c.closes ? c.command.first : 99);
  }
}

TEST(DialogInput, TheCloseBoxClosesOnlyWhenTheHandlerEndsTheDialog) {
  CProbeDlg dlg;
  std::vector<unsigned> sysCommands;
  dlg.onSysCommand = [&](CProbeDlg&, unsigned id) { sysCommands.push_back(id); };
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    // Qt's close() returns false when the window refuses to close; here the handler only records
    // the command.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(sysCommands, std::vector<unsigned>{kSysClose});
    dlg.onSysCommand = nullptr;  // the platform's own: Close is Cancel
    EXPECT_TRUE(w.close());
  });
  EXPECT_EQ(code, kIdCancel);
}

TEST(DialogLife, EndingInOnInitDialogReturnsWithoutShowing) {
  CProbeDlg dlg;
  bool shown = false;
  dlg.onInit = [&](CProbeDlg& d) {
    d.EndDialog(5);
    return true;
  };
  // A paint would mean the window had been shown.
  dlg.onPaint = [&](CProbeDlg&) { shown = true; };
  EXPECT_EQ(dlg.DoModal(), 5);
  EXPECT_FALSE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(DialogLife, SystemMenuStartsWithCloseAndRevertForgetsAdditions) {
  CProbeDlg dlg;
  std::vector<std::vector<unsigned>> seen;
  dlg.onInit = [&](CProbeDlg& d) {
    // Fetches the menu anew on each call, so the third list shows the menu as it is after the
    // revert.
    auto ids = [&d] {
      std::vector<unsigned> v;
      for (const MenuItem& item : d.GetSystemMenu(false)->Items()) v.push_back(item.id);
      return v;
    };
    seen.push_back(ids());
    d.GetSystemMenu(false)->AppendMenu(kMenuString, 0x20, "x");
    seen.push_back(ids());
    // Passing true resets the menu and returns null, so there is no pointer to go on using.
    EXPECT_EQ(d.GetSystemMenu(true), nullptr);
    seen.push_back(ids());
    d.EndDialog(kIdOk);
    return true;
  };
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  const std::vector<std::vector<unsigned>> want = {{kSysClose}, {kSysClose, 0x20}, {kSysClose}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(dlg.GetSystemMenu(false), nullptr) << "no window, no menu";
}

TEST(DialogLife, MissingTemplateFails) {
  class CNoTemplateDlg : public CDialogBase {
   public:
    CNoTemplateDlg() : CDialogBase(4242) {}
  } dlg;
  // DoModal() reports a missing template through its result, with no window to script.
  EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
