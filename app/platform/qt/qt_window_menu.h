// The window menu. Qt cannot add items to the window manager's own menu on
// X11, so each dialog offers its system menu as a pop-up of its own.
#pragma once

#include <QPoint>
#include <functional>

#include "platform/platform.h"

class QMenu;
class QWidget;

class CQtWindowMenu {
 public:
  // `chosen` receives the id of the item chosen, from the event loop once
  // the menu has closed, and only while `owner` exists.
  CQtWindowMenu(QWidget* owner, std::function<void(unsigned)> chosen);
  CQtWindowMenu(const CQtWindowMenu&) = delete;
  CQtWindowMenu& operator=(const CQtWindowMenu&) = delete;

  // Shows the items at that global position, built afresh from `menu`;
  // nothing happens while the menu is already open. Opened from the
  // keyboard, the first item is selected, so that the arrow keys move on
  // from it.
  void Open(const CMenu& menu, QPoint globalPos, bool fromKeyboard);
  bool IsOpen() const;

 private:
  QWidget* m_pOwner;
  QMenu* m_pMenu;  // owned by m_pOwner
  std::function<void(unsigned)> m_chosen;
};
