// The Qt backend's dialog life and input: keys, the close box, ending,
// the system menu.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include "modal_script.h"
#include "probe_dialog.h"

namespace {

// Sends keys and close requests to a running probe dialog, and ends others while they initialise,
// checking the recorded commands and the result each time. The input tests go through RunModal(),
// whose lambda runs once the window is active and must leave the dialog ended. The life tests call
// DoModal() themselves, since EndDialog() inside the init hook means no window appears.
const QString kCaption = kProbeCaption;

TEST(DialogInput, KeysAndTheCloseBoxReachTheHandlers) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
    std::pair<int, int> command;  // what OnCommand received
    bool closes;
  };
  const Case cases[] = {
      {"F1", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_F1); }, {kIdHelp, 0}, false},
      {"Esc", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Escape); },
       {kIdCancel, kButtonClicked}, true},
      {"Enter", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Enter); },
       {kIdOk, kButtonClicked}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each case, so the command list starts empty and a size of one means this
    // key alone.
    CProbeDlg dlg;
    const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
      c.act(w);
      ASSERT_EQ(dlg.m_vCommands.size(), 1u);
      EXPECT_EQ(dlg.m_vCommands[0], c.command);
      EXPECT_EQ(w.isVisible(), !c.closes);
      if (w.isVisible()) dlg.EndDialog(99);
    });
    // Esc returns kIdCancel and Enter kIdOk, the ids of their commands; F1 returns the 99 given
    // above.
    EXPECT_EQ(code, c.closes ? c.command.first : 99);
  }
}

TEST(DialogInput, TheCloseBoxClosesOnlyWhenTheHandlerEndsTheDialog) {
  CProbeDlg dlg;
  std::vector<unsigned> sysCommands;
  dlg.m_fnSysCommand = [&](CProbeDlg&, unsigned id) { sysCommands.push_back(id); };
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    // The hook records the command without ending the dialog, so the close is refused.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(sysCommands, std::vector<unsigned>{kSysClose});
    // Cleared while the dialog runs, so the second close takes the default path and returns
    // kIdCancel.
    dlg.m_fnSysCommand = nullptr;  // the platform's own: Close is Cancel
    EXPECT_TRUE(w.close());
  });
  EXPECT_EQ(code, kIdCancel);
}

TEST(DialogLife, EndingInOnInitDialogReturnsWithoutShowing) {
  CProbeDlg dlg;
  bool shown = false;
  dlg.m_fnInit = [&](CProbeDlg& d) {
    d.EndDialog(5);
    return true;
  };
  // Set only to catch a paint, which must not happen here.
  dlg.m_fnPaint = [&](CProbeDlg&) { shown = true; };
  EXPECT_EQ(dlg.DoModal(), 5);
  EXPECT_FALSE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(DialogLife, SystemMenuStartsWithCloseAndRevertForgetsAdditions) {
  CProbeDlg dlg;
  std::vector<std::vector<unsigned>> seen;
  dlg.m_fnInit = [&](CProbeDlg& d) {
    auto ids = [&d] {
      std::vector<unsigned> v;
      for (const MenuItem& item : d.GetSystemMenu(false)->Items()) v.push_back(item.id);
      return v;
    };
    seen.push_back(ids());
    d.GetSystemMenu(false)->AppendMenu(kMenuString, 0x20, "x");
    seen.push_back(ids());
    EXPECT_EQ(d.GetSystemMenu(true), nullptr);
    seen.push_back(ids());
    d.EndDialog(kIdOk);
    return true;
  };
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  // The ids at the start, after the append, and after the revert.
  const std::vector<std::vector<unsigned>> want = {{kSysClose}, {kSysClose, 0x20}, {kSysClose}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(dlg.GetSystemMenu(false), nullptr) << "no window, no menu";
}

TEST(DialogLife, MissingTemplateFails) {
  class CNoTemplateDlg : public CDialogBase {
   public:
    CNoTemplateDlg() : CDialogBase(4242) {}
  } dlg;
  EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
