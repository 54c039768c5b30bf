// The probe's hook: loaded into the process that owns a window, it reads
// that window's system menu from inside, where USER answers, and leaves
// what it found in shared memory for pelora_probe.exe. (Under Wine a menu
// of another process's window reads as empty.)
#include "win32_windows.h"

#include <cwchar>
#include <string>

#include "probe_shared.h"

namespace {

std::wstring MenuLines(HWND hwnd) {
  std::wstring lines;
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return lines;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    // Where the item is on the screen while the menu is open.
    RECT r{};
    const BOOL shown = GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
    wchar_t line[512];
    swprintf(line, std::size(line), L"%d\t%u\t%d\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%ls\n", i, info.wID,
             (info.fType & MFT_SEPARATOR) ? 1 : 0, (info.fState & MFS_DISABLED) ? 1 : 0, shown ? 1 : 0, r.left,
             r.top, r.right, r.bottom, text);
    lines += line;
  }
  return lines;
}

// Each control's id and the height (lfHeight) of the font it is set in.
std::wstring FontLines(HWND hwnd) {
  std::wstring lines;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font);
    lines += std::to_wstring(GetDlgCtrlID(child)) + L"\t" + std::to_wstring(font.lfHeight) + L"\n";
  }
  return lines;
}

// What the system sends when the window reaches a monitor of another DPI:
// the new DPI and a rectangle at the same place, scaled from the old one.
void SendDpiChanged(HWND hwnd, UINT dpi, UINT from) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, static_cast<int>(dpi), static_cast<int>(from)),
                 r.top + MulDiv(r.bottom - r.top, static_cast<int>(dpi), static_cast<int>(from))};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void Answer(const std::wstring& lines) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kProbeMappingName);
  if (!mapping) return;
  auto* out = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kProbeMappingBytes));
  if (out) {
    const std::size_t n = std::min(lines.size(), kProbeMappingBytes / sizeof(wchar_t) - 1);
    std::wmemcpy(out, lines.data(), n);
    out[n] = L'\0';
    UnmapViewOfFile(out);
  }
  CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (call->message == RegisterWindowMessageW(kProbeMenuMessage)) Answer(MenuLines(call->hwnd));
    if (call->message == RegisterWindowMessageW(kProbeFontsMessage)) Answer(FontLines(call->hwnd));
    if (call->message == RegisterWindowMessageW(kProbeDpiMessage)) {
      SendDpiChanged(call->hwnd, static_cast<UINT>(call->wParam), static_cast<UINT>(call->lParam));
      Answer(L"");
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
