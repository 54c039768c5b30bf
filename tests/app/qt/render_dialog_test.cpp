// The real render dialog on the Qt backend: what it shows, its buttons, keys
// and layout.
#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "draw_image.h"
#include "frame_buffer.h"
#include "modal_script.h"
#include "picture.h"
#include "render_dlg.h"
#include "scene.h"

namespace {

const QString kCaption = QStringLiteral("Pelora");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("ｷｬﾝｾﾙ");
const QString kRender = QStringLiteral("Render");

class RenderDialogTest : public testing::Test {
 protected:
  void SetUp() override { InitScene(); }

  // Runs the render dialog with one step on its window; the step must end it.
  int Run(CModalScript::Step step) { return RunModal(m_dlg, kCaption, std::move(step)); }

  static void ExpectImage(const QImage& picture, QRect square, const char* what) {
    QString where;
    EXPECT_EQ(CountImageMismatches(picture, square, &where), 0) << what << ": " << where.toStdString();
  }

  CRenderDlg m_dlg;
};

TEST_F(RenderDialogTest, RenderPutsTheTriangleOnTheScreenBeforeReturning) {
  const int code = Run([](QDialog& w) {
    const QRect square = ImageSquare(w.size());
    ASSERT_GT(square.width(), 0);
    w.repaint();
    ExpectImage(OnScreen(w), square, "test pattern on screen");
    ExpectImage(Grabbed(w), square, "test pattern painted");
    const QImage pattern = OnScreen(w);

    QTest::mouseClick(FindButton(w, kRender), Qt::LeftButton);
    // No event has been processed since the click: the picture was put on
    // the screen by the click itself.
    const QImage rendered = OnScreen(w);
    EXPECT_NE(rendered, pattern);
    ExpectImage(rendered, square, "triangle on screen");
    ExpectImage(Grabbed(w), square, "triangle painted");

    QTest::mouseClick(FindButton(w, kRender), Qt::LeftButton);
    EXPECT_EQ(OnScreen(w), rendered) << "a second Render changed the picture";
    QTest::mouseClick(FindButton(w, kOk), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

// The render dialog with its paint handler's calls counted: the handler
// itself, and through it DrawImage, since nothing else draws the square.
class CCountingRenderDlg : public CRenderDlg {
 public:
  int m_nPaints = 0;

 protected:
  void OnPaint() override {
    ++m_nPaints;
    CRenderDlg::OnPaint();
  }
};

TEST(RenderDialogDraws, OnceForAClickAndNotAgainForTheButtonsRepaints) {
  InitScene();
  CCountingRenderDlg dlg;
  const int code = RunModal(dlg, kCaption, [&](QDialog& w) {
    QTest::qWait(50);  // the first paint and whatever follows the window's showing
    const auto click = [&] { QTest::mouseClick(FindButton(w, kRender), Qt::LeftButton); };
    const auto space = [&] {
      FindButton(w, kRender)->setFocus();
      QTest::keyClick(FindButton(w, kRender), Qt::Key_Space);
    };
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"click", click}, {"Space on the focused button", space}, {"another click", click}};
    for (const auto& [how, press] : presses) {
      SCOPED_TRACE(how);
      const int before = dlg.m_nPaints;
      press();
      // The buttons' pressed, released and focus looks repaint the area
      // under them; the square is not drawn again for that.
      QTest::qWait(100);
      EXPECT_EQ(dlg.m_nPaints - before, 1);
    }
    // A repaint of the whole window is a paint message, drawn again.
    const int before = dlg.m_nPaints;
    w.repaint();
    EXPECT_EQ(dlg.m_nPaints - before, 1);
    QTest::mouseClick(FindButton(w, kOk), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST_F(RenderDialogTest, ImageFillsTheResizedClientAreaAndNothingElse) {
  const int code = Run([](QDialog& w) {
    const QRgb background = w.palette().color(QPalette::Window).rgb();
    // First larger, so that a left-over of the larger square would show.
    for (const QSize client : {QSize(900, 700), QSize(650, 400)}) {
      SCOPED_TRACE(QStringLiteral("%1 x %2").arg(client.width()).arg(client.height()).toStdString());
      w.resize(client);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == client; }, 2000));
      const QRect square = ImageSquare(client);
      const QImage picture = Grabbed(w);
      ExpectImage(picture, square, "square");
      EXPECT_EQ(CountForeignOutside(picture, square, kImageMarginLeft, background), 0);
    }
    EXPECT_EQ(ImageSquare(w.size()), QRect(120, 10, 380, 380));
    QTest::mouseClick(FindButton(w, kOk), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST_F(RenderDialogTest, EveryWayOutEndsWithItsCode) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
    int code;
  };
  const Case cases[] = {
      {"OK", [](QDialog& w) { QTest::mouseClick(FindButton(w, kOk), Qt::LeftButton); }, kIdOk},
      {"ｷｬﾝｾﾙ", [](QDialog& w) { QTest::mouseClick(FindButton(w, kCancel), Qt::LeftButton); },
       kIdCancel},
      {"Esc", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Escape); }, kIdCancel},
      {"Enter on OK", [](QDialog& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Return); }, kIdOk},
      {"close box", [](QDialog& w) { w.close(); }, kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRenderDlg dlg;
    EXPECT_EQ(RunModal(dlg, kCaption, c.act), c.code);
  }
}

TEST_F(RenderDialogTest, FocusStartsOnOkAndTabFollowsTheButtons) {
  const int code = Run([](QDialog& w) {
    QPushButton* ok = FindButton(w, kOk);
    QPushButton* cancel = FindButton(w, kCancel);
    QPushButton* render = FindButton(w, kRender);
    EXPECT_EQ(w.focusWidget(), ok);
    for (QPushButton* next : {cancel, render, ok}) {
      QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(w.focusWidget(), next) << "after Tab";
    }

    // Enter presses the focused button, not only the default one.
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(w.focusWidget(), render);
    const std::vector<std::uint8_t> pattern(GetImage(), GetImage() + IMAGE_BYTES);
    QTest::keyClick(render, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(std::equal(pattern.begin(), pattern.end(), GetImage())) << "Enter on Render";
    QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(code, kIdCancel);
}

TEST_F(RenderDialogTest, WindowIsBuiltFromTheTemplate) {
  const int code = Run([](QDialog& w) {
    EXPECT_EQ(w.windowTitle(), kCaption);
    EXPECT_EQ(w.windowHandle()->title(), kCaption) << "the toolkit added to the caption";
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.parentWidget(), nullptr);
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "an application window";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(w.minimumSize(), w.maximumSize()) << "resizable";

    // The buttons in template order down the left, clear of the image.
    int bottom = 0;
    for (const QString& text : {kOk, kCancel, kRender}) {
      QPushButton* button = FindButton(w, text);
      ASSERT_NE(button, nullptr) << text.toStdString();
      EXPECT_LT(button->geometry().right(), kImageMarginLeft) << text.toStdString();
      EXPECT_GT(button->geometry().top(), bottom) << text.toStdString();
      bottom = button->geometry().bottom();
    }
    EXPECT_TRUE(FindButton(w, kOk)->isDefault());

    // A face with the half-width katakana, not a fixed-width fallback.
    const QString family = QFontInfo(FindButton(w, kCancel)->font()).family();
    EXPECT_TRUE(family.contains(QStringLiteral("Gothic")) || family.contains(QStringLiteral("ゴシック")))
        << family.toStdString();
    EXPECT_FALSE(QFontInfo(w.font()).fixedPitch());

    // The window icon: icon 128's 16 and 32 pixel pictures, and the larger
    // ones a task switcher picks from.
    QList<QSize> sizes = w.windowIcon().availableSizes();
    for (int side : {16, 32, 48, 64, 128, 256}) {
      EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
    QTest::mouseClick(FindButton(w, kOk), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

}  // namespace
