// What a screen reader sees of a dialog on the Qt backend: the dialog's own
// accessible object, as Qt's would be, with the picture the dialog draws as
// one more child after its controls. The picture is an element of its own,
// not a widget, so the dialog's layout, tab order and drawing stay as they
// are.
#pragma once

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

class CQtDialog;

// Has Qt make every CQtDialog's accessible object here; once per process,
// before the first one is asked for (later calls do nothing).
void InstallDialogAccessibleFactory();

// The dialog's accessible object: Qt's for a dialog, its children the
// controls and then, while the dialog draws one, the picture.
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

 private:
  int ControlCount() const { return QAccessibleWidget::childCount(); }

  CQtDialog* m_pDialog;
  mutable QAccessible::Id m_nPictureId = 0;  // 0 until made
};

// The picture: role Graphic (AT-SPI's "image"), its texts and its square,
// in screen coordinates, asked of the dialog each time.
class CQtPictureAccessible final : public QAccessibleInterface {
 public:
  explicit CQtPictureAccessible(CQtDialog* dialog) : m_pDialog(dialog) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override;

 private:
  QPointer<CQtDialog> m_pDialog;
};
