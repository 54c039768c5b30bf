// The contract tests' driver on the Qt backend: real key presses, clicks and
// window-menu choices on the real widgets, and the screen as the window
// presented it.
#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <deque>
#include <utility>
#include <gtest/gtest.h>

#include "backend_driver.h"
#include "modal_script.h"
#include "picture.h"
#include "platform/dialog_core.h"
#include "qt_dialog.h"
#include "resources.h"

namespace {

QString Caption(int templateId) {
  const std::string_view caption = FindDialogTemplate(templateId)->caption;
  return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

// Every native window of the Qt backend is a CQtDialog.
QDialog& WidgetOf(CDialogBase& dlg) { return *static_cast<CQtDialog*>(core::WindowOf(dlg)); }

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// The picture among the dialog's accessible children: the one of role Graphic.
QAccessibleInterface* PictureOf(QWidget& w) {
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&w);
  for (int i = 0; dialog && i < dialog->childCount(); ++i) {
    QAccessibleInterface* child = dialog->child(i);
    if (child && child->role() == QAccessible::Graphic) return child;
  }
  return nullptr;
}

// The change events raised for pictures, as Qt delivers them to the
// platform's accessibility layer; the handler stands in for that layer.
std::vector<std::string>& PictureEventLog() {
  static std::vector<std::string> log;
  return log;
}

void RecordPictureEvent(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  if (!iface || iface->role() != QAccessible::Graphic) return;
  if (event->type() == QAccessible::NameChanged) PictureEventLog().push_back("name");
  if (event->type() == QAccessible::DescriptionChanged) PictureEventLog().push_back("description");
}

class CQtDriver final : public CBackendDriver {
 public:
  CQtDriver() {
    // Qt delivers events only while a screen reader is there: the handler
    // stands in for one, made active as the platform would make it.
    QAccessible::installUpdateHandler(RecordPictureEvent);
    if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility()) {
      platform->setActive(true);
    }
  }

  int Run(CDialogBase& dlg, Script script) override {
    CModalScript modal;
    modal.When(Caption(dlg.TemplateId()), [&dlg, script](QDialog&) { script(dlg); });
    for (auto& [templateId, nested] : m_pending) {
      modal.When(Caption(templateId), [nested = std::move(nested)](QDialog&) { nested(*core::ActiveDialog()); });
    }
    m_pending.clear();
    return modal.Run(dlg);
  }

  void WhenModal(int templateId, Script script) override { m_pending.emplace_back(templateId, std::move(script)); }

  void Press(CDialogBase& dlg, Key key) override {
    QDialog& w = WidgetOf(dlg);
    QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, key == Key::kEnter ? Qt::Key_Return : Qt::Key_Escape);
  }

  void Click(CDialogBase& dlg, int id) override {
    for (const ControlTemplate& ctl : FindDialogTemplate(dlg.TemplateId())->controls) {
      if (ctl.id != id) continue;
      QPushButton* button =
          FindButton(WidgetOf(dlg), QString::fromUtf8(ctl.text.data(), static_cast<qsizetype>(ctl.text.size())));
      ASSERT_NE(button, nullptr) << "button " << id;
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    ADD_FAILURE() << "no control " << id;
  }

  void CloseBox(CDialogBase& dlg) override { WidgetOf(dlg).close(); }

  std::vector<std::string> MenuTexts(CDialogBase& dlg) override {
    std::vector<std::string> texts;
    QMenu* menu = Open(dlg);
    if (!menu) return texts;
    for (QAction* action : menu->actions()) {
      texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    menu->close();
    return texts;
  }

  void ChooseMenuItem(CDialogBase& dlg, const std::string& text) override {
    QMenu* menu = Open(dlg);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text().toStdString() != text) continue;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      // The command comes queued, once the menu has closed.
      QCoreApplication::processEvents();
      return;
    }
    menu->close();
    ADD_FAILURE() << "no item " << text;
  }

  void SendSysCommand(CDialogBase& dlg, unsigned id) override {
    // Qt has no system-command message; this is what the window menu sends.
    core::EventsOf(dlg)->OnSysCommand(id, 0);
  }

  void Resize(CDialogBase& dlg, int width, int height) override {
    QDialog& w = WidgetOf(dlg);
    w.resize(width, height);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(width, height); }, 2000));
  }

  void Paint(CDialogBase& dlg) override { WidgetOf(dlg).repaint(); }

  void PaintScreen(CDialogBase& dlg, std::uint32_t rgb) override {
    // Straight into the window's backing store, which is what the screen
    // shows, and flushed; no paint event reaches the window.
    QDialog& w = WidgetOf(dlg);
    QBackingStore* store = w.backingStore();
    const QRegion all(QRect(QPoint(0, 0), w.size()));
    store->beginPaint(all);
    {
      QPainter painter(store->paintDevice());
      painter.fillRect(all.boundingRect(), QColor::fromRgb(rgb));
    }
    store->endPaint();
    store->flush(all);
  }

  bool PaintMinimized(CDialogBase& dlg) override {
    // Qt paints no minimised window of its own accord; the window is
    // minimised as the platform would and then given a paint message.
    QDialog& w = WidgetOf(dlg);
    w.setWindowState(w.windowState() | Qt::WindowMinimized);
    if (!QTest::qWaitFor([&] { return w.isMinimized(); }, 2000)) return false;
    w.repaint();
    return true;
  }

  int OpenWindows() override {
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) n += qobject_cast<QDialog*>(widget) != nullptr;
    return n;
  }

  std::vector<std::uint32_t> Screen(CDialogBase& dlg) override {
    const QImage shown = OnScreen(WidgetOf(dlg));
    std::vector<std::uint32_t> words;
    words.reserve(static_cast<std::size_t>(shown.width()) * static_cast<std::size_t>(shown.height()));
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) words.push_back(shown.pixel(x, y) & 0xFFFFFFu);
    return words;
  }

  std::optional<AccessiblePicture> Picture(CDialogBase& dlg) override {
    QWidget& w = WidgetOf(dlg);
    QAccessibleInterface* picture = PictureOf(w);
    if (!picture) return std::nullopt;
    // From the screen back to the client area's device pixels.
    const qreal ratio = w.devicePixelRatioF();
    const QRect r = picture->rect().translated(-w.mapToGlobal(QPoint(0, 0)));
    const auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return AccessiblePicture{picture->text(QAccessible::Name).toStdString(),
                             picture->text(QAccessible::Description).toStdString(),
                             {device(r.left()), device(r.top()), device(r.right() + 1), device(r.bottom() + 1)}};
  }

  std::vector<std::string> PictureEvents(CDialogBase&) override { return std::exchange(PictureEventLog(), {}); }

 private:
  // The window menu, opened from the keyboard as a user would: Shift+F10.
  static QMenu* Open(CDialogBase& dlg) {
    QDialog& w = WidgetOf(dlg);
    QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_F10, Qt::ShiftModifier);
    return OpenMenu();
  }

  std::deque<std::pair<int, Script>> m_pending;
};

}  // namespace

CBackendDriver& Driver() {
  static CQtDriver driver;
  return driver;
}
