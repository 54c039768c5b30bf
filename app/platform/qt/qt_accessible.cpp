/*
 * Presents a dialog to a screen reader as Qt's ordinary dialog widget with one more child after
 * its controls, the picture the dialog draws itself. Once installed, the factory answers for the
 * dialog, and the dialog's interface makes the picture's on first need and keeps its id. Text,
 * rectangle and validity are asked of the dialog at each query, so nothing here goes stale when
 * the picture changes.
 */
#include "qt_accessible.h"

#include "qt_dialog.h"

namespace {

QAccessibleInterface* DialogAccessibleFactory(const QString&, QObject* object) {
  // Asked for each class of the object from the most derived up, so this
  // one is seen before Qt's own factory answers for QDialog.
  if (auto* dialog = dynamic_cast<CQtDialog*>(object)) return new CQtDialogAccessible(dialog);
  return nullptr;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void InstallDialogAccessibleFactory() {
  // The static's initialiser runs once, so repeated calls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(DialogAccessibleFactory);
    return true;
  }();
  static_cast<void>(installed);
}

CQtDialogAccessible::CQtDialogAccessible(CQtDialog* dialog)
    : QAccessibleWidget(dialog, QAccessible::Dialog), m_pDialog(dialog) {}

CQtDialogAccessible::~CQtDialogAccessible() {
  // The picture has no object for Qt to follow: it goes with its parent.
  if (m_nPictureId) QAccessible::deleteAccessibleInterface(m_nPictureId);
}

QAccessibleInterface* CQtDialogAccessible::Picture() const {
  if (!m_pDialog->Picture()) return nullptr;
  // Registration hands the interface to Qt's cache, which deletes it by id; 0 means none has been
  // made.
  if (!m_nPictureId) m_nPictureId = QAccessible::registerAccessibleInterface(new CQtPictureAccessible(m_pDialog));
  return QAccessible::accessibleInterface(m_nPictureId);
}

int CQtDialogAccessible::childCount() const { return ControlCount() + (m_pDialog->Picture() ? 1 : 0); }

QAccessibleInterface* CQtDialogAccessible::child(int index) const {
  // With three controls at 0 to 2, index 3 is the picture, or nullptr when there is none.
  if (index == ControlCount()) return Picture();
  return QAccessibleWidget::child(index);
}

int CQtDialogAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Compared by pointer first, since the base class searches by widget and the picture has none.
  if (child && m_nPictureId && child == QAccessible::accessibleInterface(m_nPictureId)) return ControlCount();
  return QAccessibleWidget::indexOfChild(child);
}

bool CQtPictureAccessible::isValid() const { return m_pDialog && m_pDialog->Picture().has_value(); }

QWindow* CQtPictureAccessible::window() const { return m_pDialog ? m_pDialog->windowHandle() : nullptr; }

QAccessibleInterface* CQtPictureAccessible::parent() const {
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
  // The picture's rectangle is in client pixels, but Qt expects screen coordinates.
  return picture ? m_pDialog->ScreenRect(picture->rect) : QRect();
}

QAccessible::State CQtPictureAccessible::state() const {
  QAccessible::State state;
  // A null dialog counts as invisible.
  if (!m_pDialog || !m_pDialog->isVisible()) state.invisible = true;
  if (m_pDialog && m_pDialog->isMinimized()) state.offscreen = true;
  return state;
}
