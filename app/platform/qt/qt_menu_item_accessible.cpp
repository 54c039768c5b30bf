/*
 * Shows one action of a QMenu to assistive technology as an object without children. The name and
 * description are worked out once, at construction, while place, state and available actions are
 * read from the menu and the action at each query, behind isValid(). A press asked for by a screen
 * reader goes through the action itself.
 */
#include "qt_menu_item_accessible.h"

#include <QAction>
#include <QMenu>

#include "platform/dialog_core.h"

namespace {

// The text as shown: each "&" that marks an access key removed, "&&" as one.
QString WithoutMarkers(const QString& raw) {
  QString shown;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // "&Close" gives "Close"; an "&" with nothing after it is kept.
    if (raw[i] == u'&' && i + 1 < raw.size()) ++i;
    shown += raw[i];
  }
  return shown;
}

}  // namespace

CQtMenuItemAccessible::CQtMenuItemAccessible(QMenu* menu, QAction* action) : m_pMenu(menu), m_pAction(action) {
  const core::CaptionSpeech speech = core::SpeechOfCaption(action->text().toStdString());
  // The spoken name, where there is one, replaces the caption; otherwise the markers are removed
  // so that they aren't read out.
  m_strName = speech.name.empty() ? WithoutMarkers(action->text()) : QString::fromStdString(speech.name);
  m_strDescription = QString::fromStdString(speech.description);
}

QObject* CQtMenuItemAccessible::object() const { return m_pAction; }

QWindow* CQtMenuItemAccessible::window() const { return m_pMenu ? m_pMenu->windowHandle() : nullptr; }

QAccessibleInterface* CQtMenuItemAccessible::parent() const {
  return m_pMenu ? QAccessible::queryAccessibleInterface(m_pMenu.data()) : nullptr;
}

QString CQtMenuItemAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name:
      return m_strName;
    case QAccessible::Description:
      return m_strDescription;
    case QAccessible::Accelerator: {
      // Needs the action's raw text, as the stored name may have lost its marker: "&Close" gives
      // Alt+C, and a text without a marker an empty string.
      const QKeySequence key = m_pAction ? QKeySequence::mnemonic(m_pAction->text()) : QKeySequence();
      return key.toString(QKeySequence::NativeText);
    }
    default:
      return QString();
  }
}

QRect CQtMenuItemAccessible::rect() const {
  if (!isValid()) return QRect();
  const QRect area = m_pMenu->actionGeometry(m_pAction);
  // actionGeometry() is relative to the menu, but a screen reader expects screen coordinates.
  return QRect(m_pMenu->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::State CQtMenuItemAccessible::state() const {
  QAccessible::State state;
  if (!isValid() || !m_pMenu->isVisible() || !m_pAction->isVisible()) state.invisible = true;
  // The highlighted item counts as the focused one, which lets a reader follow the arrow keys.
  if (isValid() && m_pMenu->activeAction() == m_pAction) state.focused = true;
  state.focusable = true;
  if (isValid() && !m_pAction->isEnabled()) state.disabled = true;
  return state;
}

void* CQtMenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast comes before the conversion to void*, so that the pointer is to the action
  // interface's part of the object.
  return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList CQtMenuItemAccessible::actionNames() const {
  return isValid() && m_pAction->isEnabled() ? QStringList{pressAction()} : QStringList();
}

void CQtMenuItemAccessible::doAction(const QString& actionName) {
  // Checked again here, as the item may have been disabled since actionNames() was asked.
  if (actionName != pressAction() || !isValid() || !m_pAction->isEnabled()) return;
  // As a click on the item: the menu's triggered() runs, then it closes.
  m_pMenu->setActiveAction(m_pAction);
  m_pAction->trigger();
  m_pMenu->hide();
}
