// pelora_probe.exe: what the end-to-end tests ask of Windows about the
// program under test, run beside it under Wine. One line per answer, fields
// separated by tabs, UTF-8.
//
//   pelora_probe windows          the visible top-level windows: handle,
//                                 owner, enabled, class, client origin on
//                                 the screen and client size, caption
//   pelora_probe children HWND    the window's controls: handle, id, class,
//                                 style, rectangle in client coordinates,
//                                 text
//   pelora_probe menu HWND        the window's system menu, read from inside
//                                 its process: index, id, separator,
//                                 disabled, shown, screen rectangle, text
//   pelora_probe object HWND      asks the window for its client area's
//                                 accessible object (WM_GETOBJECT): 1 when
//                                 the window gave one of its own, else 0
//   pelora_probe fonts HWND       the window's controls' fonts, read from
//                                 inside its process: id, lfHeight
//   pelora_probe dpichanged HWND FROM TO
//                                 sends the window WM_DPICHANGED from inside
//                                 its process, as a move from a monitor at
//                                 FROM dpi to one at TO would
//   pelora_probe dpi              the system's DPI
#include "win32_windows.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "probe_shared.h"
#include "win32_text.h"

namespace {

void Print(const std::wstring& line) {
  const std::string utf8 = Utf8(line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

std::wstring Hex(HWND hwnd) {
  wchar_t text[32];
  swprintf(text, std::size(text), L"0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
  return text;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = {};
  // WM_GETTEXT answers across processes, GetWindowText only for captions.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                      nullptr);
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
  return name;
}

BOOL CALLBACK ListTopLevel(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT client{};
  GetClientRect(hwnd, &client);
  Print(Hex(hwnd) + L"\t" + Hex(GetWindow(hwnd, GW_OWNER)) + L"\t" + (IsWindowEnabled(hwnd) ? L"1" : L"0") + L"\t" +
        ClassOf(hwnd) + L"\t" + std::to_wstring(origin.x) + L"\t" + std::to_wstring(origin.y) + L"\t" +
        std::to_wstring(client.right) + L"\t" + std::to_wstring(client.bottom) + L"\t" + WindowText(hwnd));
  return TRUE;
}

int Children(HWND hwnd) {
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    wchar_t style[16];
    swprintf(style, std::size(style), L"0x%08lx", static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)));
    Print(Hex(child) + L"\t" + std::to_wstring(GetDlgCtrlID(child)) + L"\t" + ClassOf(child) + L"\t" + style + L"\t" +
          std::to_wstring(r.left) + L"\t" + std::to_wstring(r.top) + L"\t" + std::to_wstring(r.right - r.left) +
          L"\t" + std::to_wstring(r.bottom - r.top) + L"\t" + WindowText(child));
  }
  return 0;
}

// Has the probe's hook, in the window's process, answer message (sent to
// the window with wParam and lParam), and prints the lines it leaves.
int AskHook(HWND hwnd, const wchar_t* message, WPARAM wParam, LPARAM lParam) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kProbeMappingBytes,
                                      kProbeMappingName);
  auto* answer = mapping ? static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
  if (!answer) return 2;
  // The hook's DLL beside this program, loaded by the window's thread.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll = path;
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"pelora_probe_hook.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  auto proc = module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "ProbeCallWndProc")))
                     : nullptr;
  HHOOK hook = proc ? SetWindowsHookExW(WH_CALLWNDPROC, proc, module, GetWindowThreadProcessId(hwnd, nullptr))
                    : nullptr;
  if (!hook) {
    std::fprintf(stderr, "pelora_probe: no hook (error %lu)\n", GetLastError());
    return 2;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(hwnd, RegisterWindowMessageW(message), wParam, lParam, SMTO_ABORTIFHUNG, 5000, &ignored);
  UnhookWindowsHookEx(hook);
  std::wstring lines = answer;
  for (std::size_t start = 0, end; start < lines.size(); start = end + 1) {
    end = lines.find(L'\n', start);
    if (end == std::wstring::npos) end = lines.size();
    Print(lines.substr(start, end - start));
  }
  return 0;
}

int AccessibleObject(HWND hwnd) {
  // The answer is a reference to the marshalled object, which this
  // question leaves unclaimed: the window's process keeps it.
  DWORD_PTR reference = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), SMTO_ABORTIFHUNG, 5000,
                           &reference)) {
    return 2;
  }
  Print(reference ? L"1" : L"0");
  return 0;
}

HWND ParseHandle(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 0)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"windows") return EnumWindows(ListTopLevel, 0) ? 0 : 1;
  if (command == L"children" && argc > 2) return Children(ParseHandle(argv[2]));
  if (command == L"menu" && argc > 2) return AskHook(ParseHandle(argv[2]), kProbeMenuMessage, 0, 0);
  if (command == L"fonts" && argc > 2) return AskHook(ParseHandle(argv[2]), kProbeFontsMessage, 0, 0);
  if (command == L"dpichanged" && argc > 4) {
    return AskHook(ParseHandle(argv[2]), kProbeDpiMessage, std::wcstoul(argv[3], nullptr, 10),
                   static_cast<LPARAM>(std::wcstoul(argv[4], nullptr, 10)));
  }
  if (command == L"object" && argc > 2) return AccessibleObject(ParseHandle(argv[2]));
  if (command == L"dpi") {
    std::printf("%u\n", GetDpiForSystem());
    return 0;
  }
  std::fputs("usage: pelora_probe windows | children HWND | menu HWND | fonts HWND |\n"
             "       dpichanged HWND FROM TO | object HWND | dpi\n", stderr);
  return 2;
}
