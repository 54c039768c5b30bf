// What a screen reader sees of a dialog on the Qt backend: the dialog's own
// accessible object, as Qt's would be, with the picture the dialog draws as
// one more child after its controls, and after the first announcement of
// what the picture shows, the notice that announced it. Both are elements
// of their own, not widgets, so the dialog's layout, tab order and drawing
// stay as they are.
#pragma once

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include "qt_leaf_accessible.h"

class CQtDialog;

// Has Qt make every CQtDialog's accessible object here; once per process,
// before the first one is asked for (later calls do nothing).
// The window menus' items are made here too (CQtMenuItemAccessible).
void InstallDialogAccessibleFactory();

// The dialog's accessible object: Qt's for a dialog, its children the
// controls, then, while the dialog draws one, the picture, then the notice
// once there has been one.
class CQtDialogAccessible final : public QAccessibleWidget {
 public:
  explicit CQtDialogAccessible(CQtDialog* dialog);
  ~CQtDialogAccessible() override;
  CQtDialogAccessible(const CQtDialogAccessible&) = delete;
  CQtDialogAccessible& operator=(const CQtDialogAccessible&) = delete;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  // The picture's element, made on first use and kept with this object;
  // nullptr while the dialog draws no picture.
  QAccessibleInterface* Picture() const;

  // Has a screen reader say `name` and then `description` now, wherever the
  // focus is: the notice shows with these texts. Orca presents a notification
  // as it becomes showing; it presents a changed name only of the object
  // with the focus.
  void Announce(const QString& name, const QString& description);
  // The notice; nullptr before the first announcement.
  QAccessibleInterface* Notice() const;

 private:
  int ControlCount() const { return QAccessibleWidget::childCount(); }
  int PictureCount() const;

  CQtDialog* m_pDialog;
  mutable QAccessible::Id m_nPictureId = 0;  // 0 until made
  QAccessible::Id m_nNoticeId = 0;           // 0 until the first announcement
};

// An element of the dialog's accessible object that is no widget: a leaf,
// its parent the dialog's object.
class CQtDialogElement : public CQtLeafAccessible {
 public:
  explicit CQtDialogElement(CQtDialog* dialog) : m_pDialog(dialog) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;

 protected:
  QPointer<CQtDialog> m_pDialog;
};

// The picture: role Graphic (AT-SPI's "image"), its texts and its square,
// in screen coordinates, asked of the dialog each time.
class CQtPictureAccessible final : public CQtDialogElement {
 public:
  using CQtDialogElement::CQtDialogElement;

  bool isValid() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override;
};

// The notice: role Notification, with the texts of the last announcement.
// It stays showing with them until the next one, so that a screen reader
// that reads its texts when it comes to the event finds them; it has no
// place of its own on the screen and is never focused.
class CQtNoticeAccessible final : public CQtDialogElement {
 public:
  using CQtDialogElement::CQtDialogElement;

  void SetTexts(const QString& name, const QString& description) {
    m_strName = name;
    m_strDescription = description;
  }

  bool isValid() const override { return !m_pDialog.isNull(); }
  QString text(QAccessible::Text t) const override;
  QRect rect() const override { return QRect(); }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override;

 private:
  QString m_strName;
  QString m_strDescription;
};
