// What a screen reader finds in the real dialogs on the Qt backend: the
// render dialog's controls and its picture, the picture where the square
// is, its events and the notice that announces it once the new picture is
// on the screen, in the user's language, and the About box's named icon.
#include <QAccessible>
#include <QDialog>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "about_box.h"
#include "platform/dialog_core.h"
#include "draw_image.h"
#include "frame_buffer.h"
#include "modal_script.h"
#include "picture.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"
#include "scene.h"

namespace {

// FindString() gives UTF-8, so Qt's texts are brought to the same form before they are compared.
std::string Utf8(const QString& text) { return text.toStdString(); }

// Qt caches the interface for an object and owns it: callers must not delete it, and asking again
// gives the same pointer, which the hit test relies on.
QAccessibleInterface* AccessibleOf(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The square on the screen, in Qt's coordinates: what the picture must cover.
QRect SquareOnScreen(QDialog& w, CDialogBase& dlg) {
  // The area is in the surface's pixels, while Qt's accessibility rectangles are in logical ones,
  // hence the division by the device pixel ratio: at a ratio of 2 a side of 380 becomes 190.
  const ImageArea area = ImageAreaIn(dlg.GetClientRect(), dlg.GetDpi());
  const qreal ratio = w.devicePixelRatioF();
  const QRectF logical(area.left / ratio, area.top / ratio, area.side / ratio, area.side / ratio);
  return QRect(w.mapToGlobal(logical.topLeft().toPoint()), logical.size().toSize());
}

// The change events raised for the picture, and what the screen showed at
// the square's centre when each came. Switches Qt's accessibility on, as a
// screen reader would, while it lives.
class CPictureEvents {
 public:
  // Qt's update handler is a plain function without a context argument, so the instance is reached
  // through s_pSelf. That allows one recorder at a time, and the window must outlive it because
  // Record() reads the screen through it.
  explicit CPictureEvents(QDialog* window) {
    s_pSelf = this;
    m_pWindow = window;
    m_previous = QAccessible::installUpdateHandler(Record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
  }
  ~CPictureEvents() {
    // Qt gets its former handler back before the pointer is cleared, so Record() is no longer
    // installed when there is no instance.
    QAccessible::installUpdateHandler(m_previous);
    s_pSelf = nullptr;
  }
  // A copy's destructor would restore the handler and clear s_pSelf while the first recorder is
  // still in use.
  CPictureEvents(const CPictureEvents&) = delete;
  CPictureEvents& operator=(const CPictureEvents&) = delete;

  // Text and colour are taken while the event is being delivered. Read afterwards they would show
  // the final state and could not tell whether the event came before or after the new picture.
  struct Seen {
    QAccessible::Event type;
    std::string text;  // the picture's new name or description
    QRgb centre;       // the screen at the square's centre
  };
  std::vector<Seen> seen;
  // Notices that came (ObjectShow of a notification), their texts then.
  struct Notice {
    std::string name;
    std::string description;
    QRgb centre;
  };
  std::vector<Notice> notices;
  // To be set before the action under test; until then it is (0, 0), a corner of the window and
  // not the square.
  QPoint centre;  // in the window's pixels

 private:
  // Sorts events by the role of the element they come from: a notification that is shown goes to
  // notices, a changed name or description of a graphic goes to seen, and the rest is dropped.
  static void Record(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!s_pSelf || !iface) return;
    const QAccessible::Event type = event->type();
    if (iface->role() == QAccessible::Notification && type == QAccessible::ObjectShow) {
      // The alpha bits are forced to opaque so that the pixel compares equal to an opaque colour
      // even where the screen image carries no alpha.
      s_pSelf->notices.push_back({Utf8(iface->text(QAccessible::Name)), Utf8(iface->text(QAccessible::Description)),
                                  OnScreen(*s_pSelf->m_pWindow).pixel(s_pSelf->centre) | 0xFF000000u});
      return;
    }
    if (iface->role() != QAccessible::Graphic) return;
    if (type != QAccessible::NameChanged && type != QAccessible::DescriptionChanged) return;
    // The kind of event decides which text is read, so an entry holds the text the event is about.
    const QString text = iface->text(type == QAccessible::NameChanged ? QAccessible::Name : QAccessible::Description);
    const QImage shown = OnScreen(*s_pSelf->m_pWindow);
    s_pSelf->seen.push_back({type, Utf8(text), shown.pixel(s_pSelf->centre) | 0xFF000000u});
  }

  static inline CPictureEvents* s_pSelf = nullptr;
  QDialog* m_pWindow = nullptr;
  QAccessible::UpdateHandler m_previous = nullptr;
};

// The user's language for as long as it lives, as LC_ALL gives it.
class CUserLocale {
 public:
  explicit CUserLocale(const char* locale) {
    // Copied before setenv(), which may invalidate the string getenv() returned.
    if (const char* was = std::getenv("LC_ALL")) m_was = was;
    setenv("LC_ALL", locale, 1);
  }
  ~CUserLocale() {
    // An LC_ALL that was set but empty comes back unset. That makes no difference to the choice of
    // locale, where an empty variable counts as not set.
    if (m_was.empty()) {
      unsetenv("LC_ALL");
    } else {
      setenv("LC_ALL", m_was.c_str(), 1);
    }
  }
  CUserLocale(const CUserLocale&) = delete;
  CUserLocale& operator=(const CUserLocale&) = delete;

 private:
  std::string m_was;
};

// The members are built in the order they are declared, so the Japanese locale is in place before
// the dialog is constructed and stays until after it is destroyed.
class AccessibilityTest : public testing::Test {
 protected:
  // Starts from the test pattern, the picture these tests expect before a click on Render.
  void SetUp() override { InitScene(); }
  CUserLocale m_locale{"ja_JP.UTF-8"};
  CRenderDlg m_dlg;
};

TEST_F(AccessibilityTest, TheDialogHoldsItsButtonsThenThePicture) {
  RunModal(m_dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
    QAccessibleInterface* dialog = AccessibleOf(&w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(Utf8(dialog->text(QAccessible::Name)), "Pelora");
    // Three buttons and the picture. A wrong count has to stop here, as the lines below index the
    // children.
    ASSERT_EQ(dialog->childCount(), 4);
    const char* buttons[] = {"OK", "ｷｬﾝｾﾙ", "Render"};
    // child() and indexOfChild() have to be each other's inverse, because a screen reader walks
    // the tree in both directions.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(buttons[i]);
      QAccessibleInterface* button = dialog->child(i);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->role(), QAccessible::Button);
      EXPECT_EQ(Utf8(button->text(QAccessible::Name)), buttons[i]);
      EXPECT_EQ(dialog->indexOfChild(button), i);
    }
    // The picture follows the buttons at index 3. It is drawn by the dialog and is not a widget of
    // its own, as the count of visible widgets further down shows.
    QAccessibleInterface* picture = dialog->child(3);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isValid());
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(Utf8(picture->text(QAccessible::Name)), FindString(IDS_PICTURE_PATTERN));
    EXPECT_EQ(dialog->indexOfChild(picture), 3);
    EXPECT_EQ(picture->parent(), dialog);
    EXPECT_EQ(dialog->child(3), picture) << "one element, kept";
    EXPECT_FALSE(picture->state().focusable) << "not a tab stop";
    // Still only the three buttons as widgets that show, OK first.
    int shown = 0;
    // Counts direct children that are visible, so a hidden helper widget would not disturb the
    // test.
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) shown += child->isVisible();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Utf8(static_cast<QPushButton*>(w.focusWidget())->text()), "OK");
    w.accept();
  });
}

TEST_F(AccessibilityTest, HitTestingFindsThePictureOverTheSquareAndTheButtonsOverThem) {
  RunModal(m_dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
    w.resize(650, 400);
    // The window system may apply the new size later, so up to two seconds are allowed for it;
    // positions read earlier could belong to the old layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(650, 400); }, 2000));
    QAccessibleInterface* dialog = AccessibleOf(&w);
    QAccessibleInterface* picture = dialog->child(3);
    // Worked out from the layout and the window's position, independently of the rectangle the
    // picture's interface reports.
    const QRect square = SquareOnScreen(w, m_dlg);
    EXPECT_EQ(picture->rect(), square);
    // The corners check both edges of the square. QRect's bottomRight() is the last pixel inside,
    // so that one must still find the picture, while one pixel further left or down must find
    // nothing. The third button in creation order is Render.
    struct Row {
      const char* name;
      QPoint at;
      QAccessibleInterface* found;
    } rows[] = {
        {"the square's centre", square.center(), picture},
        {"its top-left pixel", square.topLeft(), picture},
        {"its bottom-right pixel", square.bottomRight(), picture},
        {"just left of it", square.topLeft() - QPoint(1, 0), nullptr},
        {"just below it", square.bottomLeft() + QPoint(0, 1), nullptr},
        {"the Render button", w.findChildren<QPushButton*>().at(2)->mapToGlobal(QPoint(5, 5)),
         AccessibleOf(w.findChildren<QPushButton*>().at(2))},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(dialog->childAt(row.at.x(), row.at.y()), row.found);
    }
    w.accept();
  });
}

TEST_F(AccessibilityTest, RenderChangesWhatThePictureSaysOnceTheTriangleIsOnTheScreen) {
  RunModal(m_dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
    w.resize(642, 532);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(642, 532); }, 2000));
    // Made after the resize has settled, so what it records comes from the clicks below.
    CPictureEvents events(&w);
    events.centre = QPoint(kImageMarginLeft + 256, kImageMarginTop + 256);
    QPushButton* render = w.findChildren<QPushButton*>().at(2);
    // The click is delivered within this call, so the events have been recorded when it returns
    // and no waiting is needed.
    QTest::mouseClick(render, Qt::LeftButton);

    const std::string name(FindString(IDS_PICTURE_SCENE));
    // Checked before the entries are indexed; one change of picture gives exactly two events, the
    // name's and the description's.
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen[0].type, QAccessible::NameChanged);
    EXPECT_EQ(events.seen[0].text, name);
    EXPECT_EQ(events.seen[1].type, QAccessible::DescriptionChanged);
    for (const CPictureEvents::Seen& seen : events.seen) {
      // The middle of the 512-pixel square must already have shown the rendered colour when the
      // event came, or a listener could look at the old picture.
      EXPECT_EQ(seen.centre, SourceColor(256, 256, 512)) << "the event came before the triangle was seen";
    }
    QTest::mouseClick(render, Qt::LeftButton);
    EXPECT_EQ(events.seen.size(), 2u) << "the same picture again: nothing to tell";
    w.accept();
  });
}

// The table follows the POSIX order of precedence: a non-empty LC_ALL wins over LANG, and an empty
// one lets LANG decide. "C.UTF-8" is not Japanese, so it gives English even though LANG says
// Japanese.
TEST(RenderAnnouncement, TheNewPictureIsAnnouncedOnceInTheUsersLanguageAndTheFocusStays) {
  struct Row {
    const char* lcAll;
    const char* lang;
    unsigned language;
  } rows[] = {
      {"en_US.UTF-8", "ja_JP.UTF-8", kLanguageEnglish},
      {"ja_JP.UTF-8", "en_US.UTF-8", kLanguageJapanese},
      {"", "ja_JP.UTF-8", kLanguageJapanese},  // LC_ALL empty: LANG decides
      {"C.UTF-8", "ja_JP.UTF-8", kLanguageEnglish},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lcAll) + " / " + row.lang);
    // The picture is global, not the dialog's, so each row has to start again from the test
    // pattern.
    InitScene();
    CUserLocale locale(row.lcAll);
    const char* lang = std::getenv("LANG");
    // Copied, because the setenv() below may invalidate the pointer.
    const std::string langWas = lang ? lang : "";
    setenv("LANG", row.lang, 1);
    // LC_MESSAGES ranks between LC_ALL and LANG; left set, it could decide the row with the empty
    // LC_ALL in place of LANG.
    unsetenv("LC_MESSAGES");
    CRenderDlg dlg;
    RunModal(dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
      w.resize(642, 532);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(642, 532); }, 2000));
      CPictureEvents events(&w);
      events.centre = QPoint(kImageMarginLeft + 256, kImageMarginTop + 256);
      QAccessibleInterface* dialog = AccessibleOf(&w);
      EXPECT_EQ(Utf8(dialog->child(3)->text(QAccessible::Name)), FindString(IDS_PICTURE_PATTERN, row.language));
      EXPECT_EQ(dialog->childCount(), 4) << "no notice before anything was announced";
      QPushButton* render = w.findChildren<QPushButton*>().at(2);
      // Render gets the focus and is pressed with Space, as a keyboard user would do it, so that
      // the later check can show that the announcement did not move the focus.
      render->setFocus(Qt::TabFocusReason);
      QTest::keyClick(render, Qt::Key_Space);

      ASSERT_EQ(events.notices.size(), 1u);
      const CPictureEvents::Notice& notice = events.notices[0];
      EXPECT_EQ(notice.name, FindString(IDS_PICTURE_SCENE, row.language));
      EXPECT_EQ(notice.description, Utf8(dialog->child(3)->text(QAccessible::Description)));
      // Searched for and not compared, since the description may say more than this string; the
      // equality above already ties the whole text to the picture's.
      EXPECT_NE(notice.description.find(FindString(IDS_PICTURE_SCENE_DESCRIPTION, row.language)), std::string::npos);
      EXPECT_EQ(notice.centre, SourceColor(256, 256, 512)) << "announced before the triangle was seen";
      // The notice joins the tree as a fifth child, after the picture, once there is something to
      // announce.
      ASSERT_EQ(dialog->childCount(), 5);
      QAccessibleInterface* shown = dialog->child(4);
      EXPECT_EQ(shown->role(), QAccessible::Notification);
      EXPECT_EQ(dialog->indexOfChild(shown), 4);
      EXPECT_EQ(shown->parent(), dialog);
      EXPECT_FALSE(shown->state().invisible);
      EXPECT_FALSE(shown->state().focusable);
      EXPECT_EQ(w.focusWidget(), render) << "the focus stays where it was";

      // Neither a resize nor the same picture again is news.
      w.resize(650, 400);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(650, 400); }, 2000));
      // Two more presses render the same scene; the smaller window has changed the size of the
      // square but not its content, so the count of notices stays at 1.
      QTest::keyClick(render, Qt::Key_Space);
      QTest::keyClick(render, Qt::Key_Space);
      EXPECT_EQ(events.notices.size(), 1u);
      EXPECT_EQ(dialog->childCount(), 5) << "one notice, kept";

      // The square showing something else again is news again.
      FillTestPattern();
      // The frame buffer was changed directly, not through the Render button, so the dialog has to
      // be told.
      dlg.NotifyPictureChanged();
      ASSERT_EQ(events.notices.size(), 2u);
      EXPECT_EQ(events.notices[1].name, FindString(IDS_PICTURE_PATTERN, row.language));
      // The element at index 4 now carries the new text: the notice is reused, not joined by a
      // second one.
      EXPECT_EQ(Utf8(dialog->child(4)->text(QAccessible::Name)), events.notices[1].name);
      EXPECT_EQ(dialog->childCount(), 5);
      w.accept();
    });
    // LANG is put back by hand, LC_ALL by the CUserLocale object. A LANG that was not set comes
    // back empty, which counts as not set when the locale is chosen.
    setenv("LANG", langWas.c_str(), 1);
  }
}

TEST(AboutBoxAccessibility, TheIconHasAName) {
  // Set before the About box is constructed, so the name is looked up in Japanese throughout.
  CUserLocale japanese("ja_JP.UTF-8");
  CAboutBox about;
  RunModal(about, QStringLiteral("Peloraのﾊﾞｰｼﾞｮﾝ情報"), [](QDialog& w) {
    QAccessibleInterface* dialog = AccessibleOf(&w);
    std::vector<std::string> images;
    // Collects the name of each graphic instead of looking at a fixed index, so a second image
    // would show up as well as a missing one.
    for (int i = 0; i < dialog->childCount(); ++i) {
      QAccessibleInterface* child = dialog->child(i);
      if (child->role() == QAccessible::Graphic) images.push_back(Utf8(child->text(QAccessible::Name)));
    }
    EXPECT_EQ(images, std::vector<std::string>{std::string(FindString(IDS_APPICON_NAME, kLanguageJapanese))});
    // FindString() gives an empty text for a missing string, and then the comparison above could
    // pass with two empty names; this rules that out.
    EXPECT_FALSE(images.empty() || images[0].empty());
    EXPECT_EQ(dialog->childCount(), 4) << "the icon, two texts and OK: no picture of the render dialog's";
    w.accept();
  });
}

// Each caption written in Japanese, as a screen reader finds it in the tree:
// in English its caption as the name and its English words as the
// description; in Japanese the About box's title and item spaced for
// speech. Through the render dialog's buttons, the window menu, whose item
// then opens the About box by its press action as a screen reader would.
TEST(CaptionSpeech, EachJapaneseCaptionIsSaidInTheListenersLanguage) {
  struct Row {
    const char* locale;
    unsigned language;
  } rows[] = {{"en_US.UTF-8", kLanguageEnglish}, {"ja_JP.UTF-8", kLanguageJapanese}};
  // What the string table says of a caption in that language: the name in
  // the caption's place (or the caption as shown) and the description.
  struct Said {
    std::string name, description;
    bool operator==(const Said&) const = default;
  };
  // In Japanese the string from the table replaces the caption as the name, or the caption stays
  // if there is no such string, and the description is empty. In English the caption stays the
  // name and the string is the description: "ｷｬﾝｾﾙ" keeps its name and gets the text of
  // IDS_SPOKEN_CANCEL beside it.
  const auto expected = [](int id, const std::string& shown, unsigned language) {
    const std::string text(FindString(id, language));
    return language == kLanguageJapanese ? Said{text.empty() ? shown : text, ""} : Said{shown, text};
  };
  const auto said = [](QAccessibleInterface* object) {
    return Said{Utf8(object->text(QAccessible::Name)), Utf8(object->text(QAccessible::Description))};
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    CUserLocale locale(row.locale);
    QAccessibleInterface* menuItemsAt[2] = {};
    // Filled while the About box is open and compared after the run, when its window is gone.
    Said aboutBox;
    CRenderDlg dlg;
    // The script has three steps: the render dialog, the About box opened from its menu, and the
    // render dialog again once the box is closed. The last one rejects it, which is why the run
    // returns kIdCancel.
    const int code =
        CModalScript()
            .When(QStringLiteral("Pelora"),
                  [&](QDialog& w) {
                    const Said cancel = said(AccessibleOf(FindButton(w, QStringLiteral("ｷｬﾝｾﾙ"))));
                    EXPECT_EQ(cancel, expected(IDS_SPOKEN_CANCEL, "ｷｬﾝｾﾙ", row.language));
                    EXPECT_EQ(said(AccessibleOf(FindButton(w, QStringLiteral("Render")))), (Said{"Render", ""}));
                    EXPECT_EQ(said(AccessibleOf(&w)), (Said{"Pelora", ""}));
                    // Shift+F10 opens the window menu from the keyboard, which is also why its
                    // first item is expected to have the focus.
                    QTest::keyClick(w.focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
                    // The cast gives a null pointer if no popup is open or if it is not a menu,
                    // and the ASSERT below stops the step there.
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    ASSERT_NE(menu, nullptr);
                    QAccessibleInterface* items = AccessibleOf(menu);
                    // Close, the separator and About: the separator counts as a child, so About is
                    // at index 2.
                    ASSERT_EQ(items->childCount(), 3);
                    menuItemsAt[0] = items->child(0);
                    EXPECT_EQ(said(items->child(0)), expected(IDS_SPOKEN_CLOSE, "閉じる(C)", row.language));
                    EXPECT_TRUE(items->child(0)->state().focused) << "the item the keyboard opened it on";
                    EXPECT_EQ(said(items->child(2)),
                              expected(IDS_SPOKEN_ABOUT_MENU, "Pelora のﾊﾞｰｼﾞｮﾝ情報(A)...", row.language));
                    EXPECT_EQ(items->child(2)->role(), QAccessible::MenuItem);
                    // The item's rectangle must be in screen coordinates, so the action's geometry
                    // is moved from the menu's coordinates first.
                    EXPECT_EQ(items->child(2)->rect(),
                              QRect(menu->mapToGlobal(menu->actionGeometry(menu->actions()[2]).topLeft()),
                                    menu->actionGeometry(menu->actions()[2]).size()));
                    QAccessibleActionInterface* press = items->child(2)->actionInterface();
                    ASSERT_NE(press, nullptr);
                    // Goes through the accessibility interface and not a mouse click, since a
                    // screen reader activates the item this way. The About box it opens is handled
                    // by the next step.
                    press->doAction(QAccessibleActionInterface::pressAction());
                  })
            .When(QStringLiteral("Peloraのﾊﾞｰｼﾞｮﾝ情報"),
                  [&](QDialog& w) {
                    aboutBox = said(AccessibleOf(&w));
                    w.accept();
                  })
            .When(QStringLiteral("Pelora"), [](QDialog& w) { w.reject(); })
            .Run(dlg);
    EXPECT_EQ(code, kIdCancel);
    EXPECT_EQ(aboutBox, expected(IDS_SPOKEN_ABOUT_TITLE, "Peloraのﾊﾞｰｼﾞｮﾝ情報", row.language));
    // Without this, strings missing from the table could make both sides equally empty and the
    // comparison above would still pass. The description is required in English alone, as it is
    // meant to be empty in Japanese.
    EXPECT_FALSE(aboutBox.name.empty() || (row.language == kLanguageEnglish && aboutBox.description.empty()));
  }
}

}  // namespace
