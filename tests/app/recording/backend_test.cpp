// The recording backend's own contract, on which the other dialog tests rely.
#include <stdexcept>

#include "dialog_fixture.h"
#include "resource.h"

namespace {

using BackendTest = DialogTest;

// Checks the recording backend itself, mostly through the bare CDialogBase: icon handles, string
// overrides, window geometry, the system menu, end codes and misuse errors. A check that needs a
// window goes into a script handed to Run(), which queues it under the dialog's template id and
// then enters DoModal(), so the script acts while the window exists. What has to outlive the
// window is read afterwards from the recorded runs, which the fixture clears before each test.
TEST_F(BackendTest, IconsAndMetrics) {
  CAppBase* app = CAppBase::Get();
  ASSERT_NE(app, nullptr);
  const IconHandle icon = app->LoadIcon(IDR_APPICON);
  EXPECT_NE(icon, nullptr);
  EXPECT_EQ(app->LoadIcon(IDR_APPICON), icon);
  EXPECT_EQ(app->LoadIcon(IDR_APPICON + 1), nullptr);
  EXPECT_EQ(app->LoadIcon(0), nullptr);
  EXPECT_EQ(GetSystemMetric(kMetricIconWidth), 32);
  EXPECT_EQ(GetSystemMetric(kMetricIconHeight), 32);
}

TEST_F(BackendTest, StringsComeFromTheResourcesUnlessOverridden) {
  EXPECT_EQ(LoadResString(IDS_ABOUTBOX), "Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)...");
  EXPECT_EQ(LoadResString(9999), "");
  // An empty override counts as an override: the lookup gives "" and does not fall back to the
  // resource until Reset() drops it.
  recording::OverrideString(IDS_ABOUTBOX, "");
  EXPECT_EQ(LoadResString(IDS_ABOUTBOX), "");
  recording::Reset();
  EXPECT_EQ(LoadResString(IDS_ABOUTBOX), "Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)...");
}

TEST_F(BackendTest, WindowStartsAtTheTemplateSizeWithThePlatformMenu) {
  struct Row {
    const char* name;
    int templateId;
    int width, height;  // 326 x 273 and 235 x 55 dialog units at 7, 13
  } rows[] = {
      {"render dialog", IDD_RENDER_DIALOG, 571, 444},
      {"About box", IDD_ABOUTBOX, 411, 89},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDialogBase dlg(row.templateId);
    Run(dlg, [&](CDialogBase& d) {
      const Rect client = d.GetClientRect();
      EXPECT_EQ(client.left, 0);
      EXPECT_EQ(client.top, 0);
      EXPECT_EQ(client.Width(), row.width);
      EXPECT_EQ(client.Height(), row.height);
      EXPECT_FALSE(d.IsIconic());
      for (const std::uint32_t word : recording::Screen(d)) ASSERT_EQ(word, 0u);
      MarkPixel(d, 0, 0);
      recording::Resize(d, 10, 5);
      EXPECT_EQ(d.GetClientRect().Width(), 10);
      EXPECT_EQ(recording::Screen(d), std::vector<std::uint32_t>(50, 0u));  // blank, new size

      CMenu* menu = d.GetSystemMenu(false);
      ASSERT_NE(menu, nullptr);
      ASSERT_EQ(menu->Items().size(), recording::PlatformMenuItems().size());
      EXPECT_EQ(menu->Items().back().id, kSysClose);
      menu->AppendMenu(kMenuString, 0x0100, "x");
      EXPECT_EQ(d.GetSystemMenu(true), nullptr);  // reverting gives no menu...
      EXPECT_EQ(d.GetSystemMenu(false)->Items().size(), recording::PlatformMenuItems().size());
    });
  }
}

TEST_F(BackendTest, RunsEndAsTheirScriptsLeaveThem) {
  CDialogBase about(IDD_ABOUTBOX);
  EXPECT_EQ(about.DoModal(), kIdCancel);  // no script
  EXPECT_EQ(Run(about, [](CDialogBase&) {}), kIdCancel);
  EXPECT_EQ(Run(about, [](CDialogBase& d) { d.EndDialog(7); }), 7);
  CDialogBase missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);  // never reaches the backend

  // Four DoModal() calls leave three records, since the unknown template adds none. A run that no
  // script ended returns kIdCancel but keeps an empty endCode, which tells it from a real Cancel.
  const auto& runs = recording::Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].endCode, std::nullopt);
  EXPECT_EQ(runs[1].endCode, std::nullopt);
  EXPECT_EQ(runs[2].endCode, 7);
  for (const recording::ModalRun& run : runs) EXPECT_TRUE(run.finished);
}

TEST_F(BackendTest, MisuseThrows) {
  CDialogBase dlg(IDD_RENDER_DIALOG);
  EXPECT_EQ(dlg.GetDC(), nullptr);  // no window outside DoModal()
  EXPECT_THROW(recording::Paint(dlg), std::logic_error);
  Run(dlg, [](CDialogBase& d) {
    EXPECT_THROW(recording::Click(d, 3), std::logic_error);  // no such button
    EXPECT_THROW(recording::Reset(), std::logic_error);
    // The click ends the dialog, yet the script runs on to its last line, so a second click can
    // still be tried and must throw.
    recording::Click(d, kIdOk);
    EXPECT_THROW(recording::Click(d, kIdCancel), std::logic_error);  // it has ended
  });
  EXPECT_EQ(recording::Runs().at(0).endCode, kIdOk);
}

// A handler's exception leaves DoModal(); the dialog is then as it was
// before the run, and runs again with a window of its own.
TEST_F(BackendTest, ARunEndedByAnExceptionLeavesTheDialogReadyToRunAgain) {
  CDialogBase dlg(IDD_RENDER_DIALOG);
  recording::OnModal(dlg.TemplateId(), [](CDialogBase& d) {
    MarkPixel(d, 0, 0);
    recording::Click(d, 3);  // no such button: throws out of the run
  });
  EXPECT_THROW(dlg.DoModal(), std::logic_error);
  EXPECT_EQ(dlg.GetDC(), nullptr);

  EXPECT_EQ(Run(dlg, [](CDialogBase& d) {
              CSurface* dc = d.GetDC();
              ASSERT_NE(dc, nullptr);
              d.ReleaseDC(dc);
              MarkPixel(d, 1, 0);
              EXPECT_EQ(ScreenAt(d, 0, 0), 0u);  // a new window: the first one's pixel is not there
              d.EndDialog(kIdOk);
            }),
            kIdOk);
  EXPECT_EQ(dlg.GetDC(), nullptr);
  const auto& runs = recording::Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].depth, 0);  // the first run counts no longer as in progress
  EXPECT_EQ(runs[1].endCode, kIdOk);
}

}  // namespace
