#include "qt_window_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

CQtWindowMenu::CQtWindowMenu(QWidget* owner, std::function<void(unsigned)> chosen)
    : m_pOwner(owner), m_pMenu(new QMenu(owner)), m_chosen(std::move(chosen)) {
  QObject::connect(m_pMenu, &QMenu::triggered, owner, [this](QAction* action) {
    const unsigned id = action->data().toUInt();
    // Queued: the command runs from a clean state, after the menu's own
    // handling of the click is over (it may open a modal window).
    QMetaObject::invokeMethod(m_pOwner, [this, id] { m_chosen(id); }, Qt::QueuedConnection);
  });
}

void CQtWindowMenu::Open(const CMenu& menu, QPoint globalPos, bool fromKeyboard) {
  if (IsOpen()) return;
  m_pMenu->clear();
  for (const MenuItem& item : menu.Items()) {
    if (item.flags & kMenuSeparator) {
      m_pMenu->addSeparator();
    } else {
      // "&" marks the access key in Qt's menus too.
      QAction* action = m_pMenu->addAction(QString::fromStdString(item.text));
      action->setData(item.id);
    }
  }
  m_pMenu->popup(globalPos);
  if (fromKeyboard) {
    for (QAction* action : m_pMenu->actions()) {
      if (!action->isSeparator()) {
        m_pMenu->setActiveAction(action);
        break;
      }
    }
  }
}

bool CQtWindowMenu::IsOpen() const { return m_pMenu->isVisible(); }
