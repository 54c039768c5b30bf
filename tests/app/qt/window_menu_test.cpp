// The window menu of the render dialog: how it opens, what it holds, and the
// About box it leads to.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "modal_script.h"
#include "picture.h"
#include "render_dlg.h"
#include "scene.h"

namespace {

// The two captions also select the steps: CModalScript runs a step only when the active modal
// window's caption equals the one given to When().
const QString kCaption = QStringLiteral("Pelora");
const QString kAboutCaption = QStringLiteral("Peloraのﾊﾞｰｼﾞｮﾝ情報");
const QString kAboutItem = QStringLiteral("Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)...");
const QString kCloseItem = QStringLiteral("閉じる(&C)");

// Null also when the active popup is not a QMenu.
QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Separators become "-", so comparing one list checks the order and the grouping along with the
// texts.
QStringList ItemTexts(QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// The text is compared whole, with its '&' mnemonic marker and trailing dots.
QAction* FindItem(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A failed ASSERT here returns from this function only; the calling step carries on.
void ChooseItem(QMenu& menu, const QString& text) {
  QAction* action = FindItem(menu, text);
  ASSERT_NE(action, nullptr) << text.toStdString();
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
}

// A right click as the window system delivers it, so that Qt makes a
// context-menu request of it for the widget under the pointer.
void RightClick(QDialog& w, QPoint pos) { QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, pos); }

class WindowMenuTest : public testing::Test {
 protected:
  void SetUp() override { InitScene(); }

  CRenderDlg m_dlg;
};

TEST_F(WindowMenuTest, RightClickOnTheBackgroundOpensItAtThePointer) {
  const int code = RunModal(m_dlg, kCaption, [](QDialog& w) {
    // Left of the image, which starts at x = 120, and in the column below the buttons.
    const QPoint background(60, 300);
    // A child widget at this point would receive the click instead of the dialog, and the test
    // would no longer be about the background.
    ASSERT_EQ(w.childAt(background), nullptr);
    RightClick(w, background);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemTexts(*menu), QStringList({kCloseItem, QStringLiteral("-"), kAboutItem}));
    EXPECT_EQ(menu->pos(), w.mapToGlobal(background));
    EXPECT_EQ(menu->activeAction(), nullptr) << "opened by the mouse, nothing is selected";
    // An open popup grabs the mouse, so it has to go before the buttons are clicked.
    menu->close();

    for (const QString& text : {QStringLiteral("OK"), QStringLiteral("Render")}) {
      QPushButton* button = FindButton(w, text);
      RightClick(w, button->geometry().center());
      EXPECT_EQ(OpenMenu(), nullptr) << "right click on " << text.toStdString();
      // Reached with a menu only when the expectation above has failed; closing it lets the
      // remaining clicks reach the dialog.
      if (QMenu* menu = OpenMenu()) menu->close();
    }
    QTest::mouseClick(FindButton(w, QStringLiteral("OK")), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

TEST_F(WindowMenuTest, KeyboardOpensItAtTheClientAreaWhileAButtonHasTheFocus) {
  struct Case {
    const char* name;
    std::function<void(QWidget& focused)> press;
  };
  const Case cases[] = {
      {"Shift+F10", [](QWidget& f) { QTest::keyClick(&f, Qt::Key_F10, Qt::ShiftModifier); }},
      {"Menu key", [](QWidget& f) { QTest::keyClick(&f, Qt::Key_Menu); }},
      {"keyboard context-menu request",
       [](QWidget& f) {
         // The event carries the centre of the focused button as its position, yet the menu is
         // expected at the client area's origin, as for the two key presses.
         QContextMenuEvent e(QContextMenuEvent::Keyboard, f.rect().center(), f.mapToGlobal(f.rect().center()));
         QApplication::sendEvent(&f, &e);
       }},
  };
  // Each case ends its dialog by choosing Close, so each gets a new one instead of the fixture's
  // m_dlg.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRenderDlg dlg;
    const int code = RunModal(dlg, kCaption, [&c](QDialog& w) {
      QWidget* focused = w.focusWidget();
      ASSERT_NE(qobject_cast<QPushButton*>(focused), nullptr);
      c.press(*focused);
      QMenu* menu = OpenMenu();
      ASSERT_NE(menu, nullptr);
      // The client area's top-left corner in screen coordinates, wherever the focused button lies.
      EXPECT_EQ(menu->pos(), w.mapToGlobal(QPoint(0, 0)));
      EXPECT_TRUE(FindItem(*menu, kAboutItem));
      // Opened by the keyboard, the first item is selected: Enter chooses
      // Close, which ends the dialog as the close box does.
      ASSERT_NE(menu->activeAction(), nullptr);
      EXPECT_EQ(menu->activeAction()->text(), kCloseItem);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(code, kIdCancel);
  }
}

TEST_F(WindowMenuTest, AboutItemOpensTheAboutBoxAndLeavesTheDialogAsItWas) {
  // Shared by the three steps below, which capture them by reference; Run() returns only after the
  // steps are over, so the references stay valid.
  QImage before;
  QDialog* main = nullptr;
  const int code =
      CModalScript()
          .When(kCaption,
                [&](QDialog& w) {
                  main = &w;
                  QTest::mouseClick(FindButton(w, QStringLiteral("Render")), Qt::LeftButton);
                  // Taken after Render, so that the dialog falling back to its first picture would
                  // show as a difference, and before the menu opens.
                  before = Grabbed(w);
                  RightClick(w, QPoint(60, 300));
                  QMenu* menu = OpenMenu();
                  ASSERT_NE(menu, nullptr);
                  ChooseItem(*menu, kAboutItem);
                  // The command comes after the menu has closed, from the event loop.
                  EXPECT_EQ(OpenMenu(), nullptr);
                  // The About box is not up yet: it can only open once this step has returned to
                  // the event loop.
                  EXPECT_EQ(QApplication::activeModalWidget(), &w);
                })
          .When(kAboutCaption,
                [&](QDialog& about) {
                  // The captions differ already; this makes sure that the About box is a window of
                  // its own and not the render dialog retitled.
                  EXPECT_NE(&about, main);
                  EXPECT_EQ(OpenMenu(), nullptr);
                  EXPECT_TRUE(about.isModal());
                  EXPECT_EQ(about.parentWidget(), main) << "owned by the render dialog";
                  // Equal minimum and maximum sizes leave the user nothing to resize.
                  EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed size";
                  QStringList texts;
                  bool icon = false;
                  for (QLabel* label : about.findChildren<QLabel*>()) {
                    texts << label->text();
                    // One label with a picture is enough; text labels have a null pixmap and leave
                    // the flag as it is.
                    icon = icon || !label->pixmap().isNull();
                  }
                  EXPECT_TRUE(texts.contains(QStringLiteral("Pelora Version 1.0"))) << texts.join("|").toStdString();
                  EXPECT_TRUE(icon) << "no icon shown";
                  // Ends the About box's nested loop, which makes the render dialog the active
                  // modal window again and the last step due.
                  QTest::mouseClick(FindButton(about, QStringLiteral("OK")), Qt::LeftButton);
                })
          .When(kCaption,
                [&](QDialog& w) {
                  EXPECT_EQ(&w, main);
                  // Both pictures are painted afresh in the same format, so this compares the
                  // whole client area, buttons included, pixel by pixel.
                  EXPECT_EQ(Grabbed(w), before);
                  QTest::mouseClick(FindButton(w, QStringLiteral("OK")), Qt::LeftButton);
                })
          .Run(m_dlg);
  // The result of the render dialog's own OK; the click on the About box's OK must not have ended
  // it, or the third step would be left over and fail the test.
  EXPECT_EQ(code, kIdOk);
}

}  // namespace
