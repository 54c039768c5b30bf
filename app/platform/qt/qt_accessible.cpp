/*
 * Qt asks the factory here for a dialog's accessible object, which then places up to two elements
 * of its own, the picture and the notice, after the controls. Both are made on first need,
 * registered with Qt and held by id until the dialog's object deletes them. The picture asks the
 * dialog for its texts and place at each query, while the notice keeps the strings it was last
 * given. Counting, indexing and looking up children must agree on the order of controls, picture,
 * notice.
 */
#include "qt_accessible.h"

#include <QAction>
#include <QMenu>

#include "qt_dialog.h"
#include "qt_menu_item_accessible.h"

namespace {

QAccessibleInterface* DialogAccessibleFactory(const QString&, QObject* object) {
  // Asked for each class of the object from the most derived up, so this
  // one is seen before Qt's own factory answers for QDialog.
  if (auto* dialog = dynamic_cast<CQtDialog*>(object)) return new CQtDialogAccessible(dialog);
  // Qt's menus ask for their items' objects here before making their own;
  // the program's only menus are the window menus, whose items it makes
  // with the menu as their parent.
  if (auto* action = qobject_cast<QAction*>(object)) {
    // Separators, and actions whose parent is no menu, fall through to nullptr, which leaves them
    // to Qt's other factories.
    if (auto* menu = qobject_cast<QMenu*>(action->parent()); menu && !action->isSeparator()) {
      return new CQtMenuItemAccessible(menu, action);
    }
  }
  return nullptr;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void InstallDialogAccessibleFactory() {
  // The initialiser of a local static runs once, at the first call, even when several threads
  // arrive together.
  static const bool installed = [] {
    QAccessible::installFactory(DialogAccessibleFactory);
    return true;
  }();
  static_cast<void>(installed);
}

CQtDialogAccessible::CQtDialogAccessible(CQtDialog* dialog)
    : QAccessibleWidget(dialog, QAccessible::Dialog), m_pDialog(dialog) {}

CQtDialogAccessible::~CQtDialogAccessible() {
  // The picture and the notice have no object for Qt to follow: they go
  // with their parent.
  if (m_nPictureId) QAccessible::deleteAccessibleInterface(m_nPictureId);
  if (m_nNoticeId) QAccessible::deleteAccessibleInterface(m_nNoticeId);
}

QAccessibleInterface* CQtDialogAccessible::Picture() const {
  if (!m_pDialog->Picture()) return nullptr;
  // Once made, the element stays registered while the dialog draws no picture, and the same one is
  // returned when a picture comes back.
  if (!m_nPictureId) m_nPictureId = QAccessible::registerAccessibleInterface(new CQtPictureAccessible(m_pDialog));
  return QAccessible::accessibleInterface(m_nPictureId);
}

QAccessibleInterface* CQtDialogAccessible::Notice() const {
  return m_nNoticeId ? QAccessible::accessibleInterface(m_nNoticeId) : nullptr;
}

void CQtDialogAccessible::Announce(const QString& name, const QString& description) {
  if (auto* notice = static_cast<CQtNoticeAccessible*>(Notice())) {
    // Hidden, given the new texts (a screen reader that keeps those it read
    // asks again) and shown again: each announcement is a notice that comes.
    QAccessibleEvent hidden(notice, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    notice->SetTexts(name, description);
    QAccessibleEvent named(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent described(notice, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
  } else {
    auto* made = new CQtNoticeAccessible(m_pDialog);
    made->SetTexts(name, description);
    // The id is stored before the created event goes out, so that a listener asking the dialog for
    // its children at once already finds the notice counted.
    m_nNoticeId = QAccessible::registerAccessibleInterface(made);
    QAccessibleEvent created(made, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
  }
  QAccessibleEvent shown(Notice(), QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

int CQtDialogAccessible::PictureCount() const { return m_pDialog->Picture() ? 1 : 0; }

int CQtDialogAccessible::childCount() const { return ControlCount() + PictureCount() + (m_nNoticeId ? 1 : 0); }

// With 3 controls the picture is child 3 and the notice child 4; without a picture the notice
// moves down to 3. Any other index is left to the base class.
QAccessibleInterface* CQtDialogAccessible::child(int index) const {
  if (index == ControlCount() && PictureCount()) return Picture();
  if (index == ControlCount() + PictureCount() && m_nNoticeId) return Notice();
  return QAccessibleWidget::child(index);
}

int CQtDialogAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Compared through the id, since Picture() would make the element just to look for it.
  if (child && m_nPictureId && child == QAccessible::accessibleInterface(m_nPictureId)) return ControlCount();
  // The test of child keeps a null argument from matching the null Notice() gives before the first
  // announcement.
  if (child && child == Notice()) return ControlCount() + PictureCount();
  return QAccessibleWidget::indexOfChild(child);
}

bool CQtPictureAccessible::isValid() const { return m_pDialog && m_pDialog->Picture().has_value(); }

QWindow* CQtDialogElement::window() const { return m_pDialog ? m_pDialog->windowHandle() : nullptr; }

QAccessibleInterface* CQtDialogElement::parent() const {
  return m_pDialog ? QAccessible::queryAccessibleInterface(m_pDialog.data()) : nullptr;
}

QString CQtPictureAccessible::text(QAccessible::Text t) const {
  const std::optional<AccessiblePicture> picture = m_pDialog ? m_pDialog->Picture() : std::nullopt;
  if (!picture) return QString();
  switch (t) {
    case QAccessible::Name:
      return FromUtf8(picture->name);
    case QAccessible::Description:
      return FromUtf8(picture->description);
    default:
      return QString();
  }
}

QRect CQtPictureAccessible::rect() const {
  const std::optional<AccessiblePicture> picture = m_pDialog ? m_pDialog->Picture() : std::nullopt;
  // A picture is held only if m_pDialog was not null, so the pointer needs no second test.
  return picture ? m_pDialog->ScreenRect(picture->rect) : QRect();
}

QAccessible::State CQtPictureAccessible::state() const {
  QAccessible::State state;
  if (!m_pDialog || !m_pDialog->isVisible()) state.invisible = true;
  // Qt still counts a minimised window as visible, so that case has a state of its own.
  if (m_pDialog && m_pDialog->isMinimized()) state.offscreen = true;
  return state;
}

QString CQtNoticeAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name:
      return m_strName;
    case QAccessible::Description:
      return m_strDescription;
    default:
      return QString();
  }
}

QAccessible::State CQtNoticeAccessible::state() const {
  QAccessible::State state;
  state.readOnly = true;
  if (!m_pDialog || !m_pDialog->isVisible()) state.invisible = true;
  return state;
}
