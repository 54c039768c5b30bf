// The Win32 backend: the dialogs on USER and GDI, for Windows.
//
// Does: the templates as the dialog manager's own in-memory templates, with
// Windows' controls, keyboard and system menu; the surface as a DIB in
// device pixels, per-monitor DPI aware; the picture for screen readers
// through MSAA; numbered resources (icons, strings, the version block).
// Does not: paint a minimised window's client area (Windows shows none).
//
// This file holds native::Run and the application-wide services on USER:
// icons by number, the icon metrics, the beep, and the message box that
// ends a run that cannot go on.
#include "win32_app.h"

#include <map>
#include <string>

#include "platform/native_window.h"
#include "resource.h"
#include "win32_icon.h"
#include "win32_text.h"

namespace {

bool g_bFailed = false;  // a window could not be made: the exit status is 1

void Tell(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Pelora", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::wstring SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return message.empty() ? L"error " + std::to_wstring(error) : message;
}

bool HasResource(const wchar_t* type, int id) {
  return FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id), static_cast<WORD>(kResourceLanguage)) != nullptr;
}

}  // namespace

const wchar_t* MissingResource() {
  if (!HasResource(RT_GROUP_ICON, IDR_APPICON)) return L"the icon (resource 128)";
  // Strings are stored sixteen to a block: block n + 1 holds 16n to 16n + 15.
  if (!HasResource(RT_STRING, IDS_ABOUTBOX / 16 + 1)) return L"the string table (string 101)";
  if (!HasResource(RT_VERSION, 1)) return L"the version block";
  // The dialog templates are compiled-in data (resources.h), never missing.
  return nullptr;
}

void ReportWindowFailure(const DialogTemplate& tpl, DWORD error) {
  g_bFailed = true;
  Tell(L"Pelora cannot open its window \u201C" + Utf16(tpl.caption) + L"\u201D: " + SystemMessage(error));
}

int native::Run(int, char**, const std::function<bool()>& start) {
  if (const wchar_t* missing = MissingResource()) {
    Tell(std::wstring(L"Pelora cannot start: ") + missing + L" is missing from the program file.");
    return 1;
  }
  g_bFailed = false;
  if (start()) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return g_bFailed ? 1 : 0;
}

IconHandle native::LoadIcon(int id) {
  // Handles stay valid for the whole run: shared icons, never destroyed.
  static std::map<int, IconResource> icons;
  auto it = icons.find(id);
  if (it == icons.end()) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto load = [&](int cx, int cy) {
      return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, GetSystemMetrics(cx),
                                           GetSystemMetrics(cy), LR_SHARED));
    };
    it = icons.emplace(id, IconResource{load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON)}).first;
  }
  return it->second.big ? &it->second : nullptr;
}

int native::IconSide() { return GetSystemMetrics(SM_CXICON); }

void native::Beep() { MessageBeep(MB_OK); }

unsigned native::UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? kLanguageJapanese : kLanguageEnglish;
}
