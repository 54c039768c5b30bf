// What a screen reader sees of an item of the window menu on the Qt
// backend: Qt's own menu item (its name the item's text without the
// access-key marker, its role, state, place and press action), with what
// the program says of a caption written in Japanese: English words as its
// description, or in Japanese its words spaced for speech as its name. Qt's
// own item has no description, so this one stands in for it.
#pragma once

#include <QAccessibleActionInterface>
#include <QPointer>

#include "qt_leaf_accessible.h"

class QAction;
class QMenu;

class CQtMenuItemAccessible final : public CQtLeafAccessible, public QAccessibleActionInterface {
 public:
  // An item of `menu`; its texts are worked out from the action's text now.
  CQtMenuItemAccessible(QMenu* menu, QAction* action);

  bool isValid() const override { return m_pAction && m_pMenu; }
  QObject* object() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::MenuItem; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QMenu> m_pMenu;
  QPointer<QAction> m_pAction;
  QString m_strName;
  QString m_strDescription;
};
