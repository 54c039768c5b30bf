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

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (call->message == RegisterWindowMessageW(kProbeMenuMessage)) {
      HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kProbeMappingName);
      if (mapping) {
        auto* out = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kProbeMappingBytes));
        if (out) {
          const std::wstring lines = MenuLines(call->hwnd);
          const std::size_t n = std::min(lines.size(), kProbeMappingBytes / sizeof(wchar_t) - 1);
          std::wmemcpy(out, lines.data(), n);
          out[n] = L'\0';
          UnmapViewOfFile(out);
        }
        CloseHandle(mapping);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
