// The application object: start-up, the main window's run, and help.
#include <cstring>

#include "dialog_fixture.h"
#include "draw_image.h"
#include "platform/dialog_core.h"
#include "render_app.h"
#include "resource.h"

namespace {

// Drives the application object through its real entry points, RunApplication() and
// InitInstance(), with a queued script standing in for the user of the main window. The fixture's
// scene set-up has already drawn into the frame buffer, so it is zeroed again and a picture on the
// screen can come only from the start-up code. Scripts must be queued before the application
// starts, since the call returns only after the main window has closed.
class RenderAppTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // As at program load, so that only InitInstance() can fill the buffer.
    std::memset(g_image, 0, IMAGE_BYTES);
  }
};

TEST_F(RenderAppTest, RunApplicationShowsTheTestPatternInTheMainWindowUntilItCloses) {
  // Set inside the script and tested after the run, which shows that the script was reached and
  // had a main window to see. By then it is only compared with null, never followed.
  CDialogBase* mainWindow = nullptr;
  recording::OnModal(IDD_RENDER_DIALOG, [&](CDialogBase& d) {
    mainWindow = g_app.GetMainWindow();
    EXPECT_EQ(mainWindow, &d);
    recording::Resize(d, 642, 532);  // the image one to one
    recording::Paint(d);
    // Red 255, green from the column, blue from the row.
    for (int row = 0; row < IMAGE_SIZE; row += 7) {
      for (int col = 0; col < IMAGE_SIZE; col += 7) {
        // Halving brings 0 to 511 into the range of a byte: row 7, column 14 gives blue 3 and
        // green 7, so the word is 0xFFFF0703.
        const std::uint32_t expected =
            0xFFFF0000u | std::uint32_t(col / 2) << 8 | std::uint32_t(row / 2);
        ASSERT_EQ(ScreenAt(d, kImageMarginLeft + col, kImageMarginTop + row), expected)
            << "row " << row << ", column " << col;
      }
    }
    recording::Click(d, kIdOk);
  });
  char name[] = "pelora";
  char* argv[] = {name, nullptr};
  // The exit code is 0 although the dialog ended with kIdOk; the dialog's own result is found only
  // in the recorded run.
  EXPECT_EQ(RunApplication(1, argv), 0);

  ASSERT_NE(mainWindow, nullptr);
  EXPECT_EQ(g_app.GetMainWindow(), nullptr);
  const auto& runs = recording::Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].templateId, IDD_RENDER_DIALOG);
  EXPECT_EQ(runs[0].depth, 0);
  EXPECT_TRUE(runs[0].finished);
  EXPECT_EQ(runs[0].endCode, kIdOk);
}

TEST_F(RenderAppTest, InitInstanceEndsTheProgramAfterTheDialog) {
  recording::OnModal(IDD_RENDER_DIALOG, [](CDialogBase& d) { recording::Click(d, kIdCancel); });
  EXPECT_FALSE(g_app.InitInstance());
  EXPECT_EQ(recording::Runs().size(), 1u);
}

TEST_F(RenderAppTest, HelpCommandReachesTheApplicationFromEitherDialog) {
  struct Row {
    const char* name;
    bool fromAbout;  // sent to the About box rather than the main window
    int id;
    int helpRequests;
  } rows[] = {
      {"F1 in the main window", false, kIdHelp, 1},
      {"F1 in the About box", true, kIdHelp, 1},
      {"another command", false, 0x1234, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the help count and the runs of the row before, so the counts below belong to this row
    // alone.
    recording::Reset();
    const auto send = [&row](CDialogBase& d) {
      if (row.id == kIdHelp) {
        recording::PressF1(d);
      } else {
        // An ordinary command goes straight to the dialog's handler, as from a button, and must
        // not be taken for a help request.
        core::EventsOf(d)->OnCommand(row.id, kButtonClicked);
      }
      EXPECT_EQ(recording::HelpRequests(), row.helpRequests);
      recording::Click(d, kIdOk);  // the command did not end the dialog
    };
    if (row.fromAbout) recording::OnModal(IDD_ABOUTBOX, send);
    recording::OnModal(IDD_RENDER_DIALOG, [&](CDialogBase& d) {
      if (row.fromAbout) {
        // The About box opens and closes within this call, running the script queued for it, so
        // the click that follows reaches the main window again.
        recording::SysCommand(d, IDM_ABOUTBOX);
        recording::Click(d, kIdOk);
      } else {
        send(d);
      }
    });
    g_app.InitInstance();
    // Counted again after the end, so that closing the dialogs is shown to add no request.
    EXPECT_EQ(recording::HelpRequests(), row.helpRequests);
  }
}

}  // namespace
