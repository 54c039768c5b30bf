// What the Win32 backend's tests share with its contract driver: the native
// window of a running dialog, the modal loop's steps, the system menu as
// USER holds it, and the client area as the window shows it.
#pragma once

#include "win32_windows.h"

#include <oleacc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The window of a dialog whose DoModal() runs; nullptr otherwise.
HWND WindowHandle(const CDialogBase& dlg);

// Handles every message waiting, as the dialog manager's modal loop would.
void PumpMessages();

struct MenuEntry {
  bool separator;
  UINT id;
  std::wstring text;
};
std::vector<MenuEntry> SystemMenuEntries(HWND hwnd);

// Sizes the window so that its client area is width x height, without
// painting it.
void ResizeClient(HWND hwnd, int width, int height);

// The client area as the window shows it, 0xRRGGBB a pixel, row after row.
std::vector<std::uint32_t> ClientPixels(HWND hwnd);

// The client area's accessible object as a screen reader gets it: the
// window's answer to WM_GETOBJECT for OBJID_CLIENT, unmarshalled; nullptr
// when the window leaves the object to the system (answers 0). The caller
// releases it.
IAccessible* ClientAccessible(HWND hwnd);

// The accessible events of this process's windows since the last call, in
// order, as an in-process WinEvent hook sees them.
struct WinEvent {
  DWORD event;
  HWND hwnd;
  LONG object;
  LONG child;
};
std::vector<WinEvent> TakeWinEvents();
