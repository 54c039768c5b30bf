// For backends only: the way in to a dialog's message handlers and its
// native window.
#pragma once

#include "platform.h"

struct DialogAccess {
  static bool InitDialog(CDialogBase& d) { return d.OnInitDialog(); }
  static void SysCommand(CDialogBase& d, unsigned id, long param) { d.OnSysCommand(id, param); }
  static void Paint(CDialogBase& d) { d.OnPaint(); }
  static IconHandle QueryDragIcon(CDialogBase& d) { return d.OnQueryDragIcon(); }
  static void Command(CDialogBase& d, int id, int code) { d.OnCommand(id, code); }

  // The backend's native window, while DoModal() runs; nullptr otherwise.
  static CDialogBase::Window* NativeWindow(CDialogBase& d) { return d.m_pWindow.get(); }
};
