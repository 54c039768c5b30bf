// The native window of a dialog on the Win32 backend: a modal dialog box of
// the system's dialog manager, built in memory from the dialog's template,
// whose messages go on to the dialog core.
#pragma once

#include "win32_windows.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/native_window.h"
#include "resources.h"
#include "win32_surface.h"

class CWin32Accessible;

class CWin32Dialog final : public CNativeWindow {
 public:
  CWin32Dialog(CModalEvents& events, const DialogTemplate& tpl);
  ~CWin32Dialog() override;
  CWin32Dialog(const CWin32Dialog&) = delete;
  CWin32Dialog& operator=(const CWin32Dialog&) = delete;

  // Makes the window, owned by `owner` (nullptr: none), and runs the
  // system's modal loop until EndModal(). False, with the reason in
  // GetLastError(), if the window could not be made.
  bool Run(HWND owner);

  HWND Handle() const { return m_hwnd; }

  // CNativeWindow
  void EndModal(int code) override;
  PixelSize ClientSize() const override;
  int Dpi() const override { return static_cast<int>(m_nDpi); }
  bool IsMinimized() const override;
  void SetIcon(IconHandle icon, bool big) override;
  std::vector<MenuItem> OwnSystemMenuItems() const override;
  void SystemMenuChanged(const CMenu& menu) override;
  void DefaultSysCommand(unsigned id, std::intptr_t param) override;
  CSurface& Surface() override { return m_surface.Dc(); }
  void Present(const Rect& area) override;
  void EraseBackground() override;
  void EraseIconBackground() override;
  void DrawIcon(int x, int y, IconHandle icon) override;
  void PictureChanged(unsigned changes) override;
  void AnnouncePicture(const AccessiblePicture& picture) override;

  // The client area's accessible object (WM_GETOBJECT's for OBJID_CLIENT),
  // made on first use; it holds the picture while the dialog draws one.
  CWin32Accessible& Accessible();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnPaintMessage();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  // Opens the system menu at the point of a WM_CONTEXTMENU (screen
  // coordinates, or -1 from the keyboard) and carries out the choice.
  void OpenSystemMenuAt(LPARAM where);
  // Gives each icon control its name for a screen reader, and the window
  // and each control whose caption is written in Japanese what a screen
  // reader is to say of it (core::SpeechOfCaption).
  void AnnotateControls();
  void AnnotateCaption(HWND hwnd, LONG object, std::string_view caption);
  // The annotations wait for the first screen reader, so that a start with
  // none loads no accessibility DLL: every client, MSAA's and UI
  // Automation's alike, asks a window for its object (WM_GETOBJECT) before
  // it reads anything of it, so AnnotateControls() runs while the first
  // such question to the window, or to any of its controls, is handled,
  // before it is answered. The controls' own window procedures are the
  // system's: each control is subclassed for that (ControlProc, the
  // control's own procedure kept in its GWLP_USERDATA).
  void WatchForScreenReaders();
  void AnnotateOnce();
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::uint32_t Background() const;

  CModalEvents& m_events;
  const DialogTemplate& m_tpl;
  HWND m_hwnd = nullptr;
  bool m_bMade = false;  // WM_INITDIALOG came
  bool m_bDefaultSysCommand = false;  // the WM_SYSCOMMAND in progress is the system's
  CWin32Surface m_surface;
  bool m_bPresentWhole = false;  // the size changed and no paint message came since
  HRGN m_hUpdateRgn = nullptr;  // what the paint message in progress repaints
  int m_nOwnMenuItems = 0;   // the system menu's items before the program's
  int m_nShownMenuItems = 0; // items of the core's menu the real one holds
  UINT m_nDpi = USER_DEFAULT_SCREEN_DPI;
  HFONT m_hScaledFont = nullptr;  // the dialog font at a DPI it was moved to
  CWin32Accessible* m_pAccessible = nullptr;  // one reference, until the window goes
  bool m_bAnnotationsMade = false;  // AnnotateControls() has run
  bool m_bAnnotated = false;  // the system holds annotations of the window's to clear
};
