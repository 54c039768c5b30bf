// An accessible object with no children and texts a screen reader cannot
// set: the base of the elements the Qt backend makes itself (the picture,
// the notice, the window menu's items).
#pragma once

#include <QAccessibleInterface>

class CQtLeafAccessible : public QAccessibleInterface {
 public:
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
};
