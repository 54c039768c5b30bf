// The contract tests' driver on the Win32 backend: keys through the dialog
// manager (IsDialogMessage, as the modal loop does), clicks through the
// buttons' own handling (BM_CLICK), system commands as WM_SYSCOMMAND, the
// system menu as USER holds it, and the screen read back from the window.
#include "win32_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "backend_driver.h"
#include "platform/dialog_core.h"
#include "win32_accessible.h"
#include "win32_dialog.h"
#include "win32_text.h"

namespace {

// Matched on templateId first and then, where dlg is set, on that very dialog. Run sets both;
// WhenModal leaves dlg null, so the first dialog of the template to be shown takes the script.
struct PendingScript {
  CDialogBase* dlg;  // the dialog to run it for; nullptr: any of the template
  int templateId;
  CBackendDriver::Script script;
};

// Scripts waiting for their dialog to be shown. A thread timer looks for
// them from inside whichever modal loop runs, nested ones included.
std::deque<PendingScript> g_pending;

// Called as the modal loop dispatches WM_TIMER. It looks only at the active dialog and waits for
// later ticks until that has a visible window. One tick starts one script at most.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  CDialogBase* active = core::ActiveDialog();
  if (!active) return;
  HWND hwnd = WindowHandle(*active);
  if (!hwnd || !IsWindowVisible(hwnd)) return;
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    if (it->templateId != active->TemplateId() || (it->dlg && it->dlg != active)) continue;
    // Taken out of the queue before it runs. The script may pump messages or open a nested dialog,
    // and either can bring OnTimer in again: an entry still queued would run twice, and a change
    // to the deque would invalidate the iterator.
    const CBackendDriver::Script script = std::move(it->script);
    g_pending.erase(it);
    script(*active);
    return;
  }
}

class CWin32Driver final : public CBackendDriver {
 public:
  CWin32Driver() { TakeWinEvents(); }  // the hook in place before any window

  // Blocks in DoModal(), so the script itself has to bring the dialog to its end. Its entry goes
  // to the front, ahead of WhenModal scripts already waiting for the same template.
  int Run(CDialogBase& dlg, Script script) override {
    g_pending.push_front({&dlg, dlg.TemplateId(), std::move(script)});
    // With no window the id passed in is ignored and a new one returned, which is the one
    // KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, OnTimer);
    const int code = dlg.DoModal();
    KillTimer(nullptr, timer);
    // Scripts whose dialog never appeared are dropped here, so they cannot start in a later Run.
    g_pending.clear();
    return code;
  }

  void WhenModal(int templateId, Script script) override {
    g_pending.push_back({nullptr, templateId, std::move(script)});
  }

  void Press(CDialogBase& dlg, Key key) override {
    HWND hwnd = WindowHandle(dlg);
    // The key goes to the control with the focus, as from a keyboard. It is posted, not sent,
    // because IsDialogMessageW in PumpMessages only sees messages taken from the queue.
    HWND target = GetFocus() ? GetFocus() : hwnd;
    const WPARAM vk = key == Key::kEnter ? VK_RETURN : VK_ESCAPE;
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    // Repeat count 1 with bits 30 and 31 set: the key was down before and is now being released.
    PostMessageW(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    PumpMessages();
  }

  void Click(CDialogBase& dlg, int id) override {
    HWND button = GetDlgItem(WindowHandle(dlg), id);
    // A fatal failure returns from Click alone; the calling script goes on.
    ASSERT_NE(button, nullptr) << "no control " << id;
    SendMessageW(button, BM_CLICK, 0, 0);
    PumpMessages();
  }

  void CloseBox(CDialogBase& dlg) override {
    // What the caption's close box sends.
    SendMessageW(WindowHandle(dlg), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessages();
  }

  std::vector<std::string> MenuTexts(CDialogBase& dlg) override {
    std::vector<std::string> texts;
    for (const MenuEntry& entry : SystemMenuEntries(WindowHandle(dlg))) {
      texts.push_back(entry.separator ? "-" : Utf8(entry.text));
    }
    return texts;
  }

  void ChooseMenuItem(CDialogBase& dlg, const std::string& text) override {
    HWND hwnd = WindowHandle(dlg);
    for (const MenuEntry& entry : SystemMenuEntries(hwnd)) {
      // The first item with this text is taken. Separators are passed over, so the "-" that
      // MenuTexts gives for them cannot be chosen.
      if (entry.separator || Utf8(entry.text) != text) continue;
      // What the system menu sends for its item, once it has closed.
      PostMessageW(hwnd, WM_SYSCOMMAND, entry.id, 0);
      PumpMessages();
      return;
    }
    ADD_FAILURE() << "no item " << text;
  }

  void SendSysCommand(CDialogBase& dlg, unsigned id) override {
    // Sent, so a handler that runs a modal dialog returns only once that has closed; its script
    // has to be queued with WhenModal beforehand.
    SendMessageW(WindowHandle(dlg), WM_SYSCOMMAND, id, 0);
    PumpMessages();
  }

  void Resize(CDialogBase& dlg, int width, int height) override { ResizeClient(WindowHandle(dlg), width, height); }

  void Paint(CDialogBase& dlg) override {
    // RDW_UPDATENOW has the paint done before the call returns, so the pixels can be read straight
    // after.
    RedrawWindow(WindowHandle(dlg), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }

  void PaintScreen(CDialogBase& dlg, std::uint32_t rgb) override {
    HWND hwnd = WindowHandle(dlg);
    // Drawn past the paint cycle: nothing is invalidated, so the fill brings no paint message of
    // its own. DCX_CLIPCHILDREN keeps it off the controls.
    HDC hdc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_CLIPCHILDREN);
    // rgb has red in the high byte, COLORREF in the low one: 0xFF8000 becomes RGB(255, 128, 0),
    // which is 0x0080FF.
    HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
    GdiFlush();
  }

  // A minimised top-level window is not painted on Windows: the taskbar
  // shows its icon. The iconic branch is tested on its own.
  bool PaintMinimized(CDialogBase&) override { return false; }

  std::vector<std::uint32_t> Screen(CDialogBase& dlg) override { return ClientPixels(WindowHandle(dlg)); }

  // The thread's windows of the dialog class.
  int OpenWindows() override {
    int n = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM count) -> BOOL {
          wchar_t name[8] = {};
          // A longer class name is cut to seven characters and so cannot equal these six. Hidden
          // windows count too.
          if (GetClassNameW(hwnd, name, 8) && std::wstring_view(name) == L"#32770") ++*reinterpret_cast<int*>(count);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
  }

  std::optional<AccessiblePicture> Picture(CDialogBase& dlg) override {
    HWND hwnd = WindowHandle(dlg);
    IAccessible* client = ClientObject(dlg);
    if (!client) return std::nullopt;
    std::optional<AccessiblePicture> picture;
    const LONG id = PictureChild(client);
    if (id > 0) {
      const VARIANT child = Child(id);
      picture = AccessiblePicture{Text(client, &IAccessible::get_accName, child),
                                  Text(client, &IAccessible::get_accDescription, child), {}};
      long x = 0, y = 0, w = 0, h = 0;
      client->accLocation(&x, &y, &w, &h, child);
      POINT origin{0, 0};
      ClientToScreen(hwnd, &origin);
      // accLocation answers in screen coordinates with a width and height; this makes client edges
      // of them. With x = 150, w = 200 and the client's origin at 100, left is 50 and right 250.
      picture->rect = {x - origin.x, y - origin.y, x - origin.x + w, y - origin.y + h};
    }
    client->Release();
    return picture;
  }

  std::vector<std::string> PictureEvents(CDialogBase& dlg) override {
    HWND hwnd = WindowHandle(dlg);
    PumpMessages();  // out-of-context events come as messages
    IAccessible* client = ClientObject(dlg);
    const LONG picture = client ? PictureChild(client) : 0;
    if (client) client->Release();
    std::vector<std::string> events;
    // Taking the events empties the whole list, so those of other windows and children are dropped
    // too, and the next call reports only what came after this one.
    for (const WinEvent& e : TakeWinEvents()) {
      if (e.hwnd != hwnd || e.object != OBJID_CLIENT || e.child != picture) continue;
      if (e.event == EVENT_OBJECT_NAMECHANGE) events.push_back("name");
      if (e.event == EVENT_OBJECT_DESCRIPTIONCHANGE) events.push_back("description");
    }
    return events;
  }

 private:
  // The client's object as a screen reader gets it, through WM_GETOBJECT;
  // where the platform cannot hand it over (Wine 8 marshals no
  // IAccessible), the object itself, in-process.
  static IAccessible* ClientObject(CDialogBase& dlg) {
    if (IAccessible* object = ClientAccessible(WindowHandle(dlg))) return object;
    auto* window = static_cast<CWin32Dialog*>(core::WindowOf(dlg));
    if (!window || !core::EventsOf(dlg)->Picture()) return nullptr;
    IAccessible& object = window->Accessible();
    // ClientAccessible hands over a reference of its own; this one matches it, so callers release
    // the object once whichever way it came.
    object.AddRef();
    return &object;
  }

  static VARIANT Child(LONG id) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  }

  // The child id of the client's one ROLE_SYSTEM_GRAPHIC child; 0 if none.
  static LONG PictureChild(IAccessible* client) {
    // Stays 0 if the call fails, and the loop is skipped. Child ids start at 1, which leaves 0
    // free to mean none.
    long count = 0;
    client->get_accChildCount(&count);
    for (LONG id = 1; id <= count; ++id) {
      VARIANT role;
      VariantInit(&role);
      if (client->get_accRole(Child(id), &role) == S_OK && role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_GRAPHIC) {
        return id;
      }
      VariantClear(&role);
    }
    return 0;
  }

  static std::string Text(IAccessible* client, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*),
                          const VARIANT& child) {
    BSTR text = nullptr;
    // Anything but S_OK, or a null string, reads as empty text.
    if ((client->*get)(child, &text) != S_OK || !text) return std::string();
    std::string utf8 = Utf8(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
    return utf8;
  }
};

// Filled by OnWinEvent and emptied by TakeWinEvents. Out-of-context events arrive on the thread
// that set the hook, while it fetches messages, so no lock is needed.
std::vector<WinEvent> g_winEvents;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  g_winEvents.push_back({event, hwnd, object, child});
}

}  // namespace

HWND WindowHandle(const CDialogBase& dlg) {
  // Every native window of the Win32 backend is a CWin32Dialog.
  auto* window = static_cast<CWin32Dialog*>(core::WindowOf(dlg));
  return window ? window->Handle() : nullptr;
}

void PumpMessages() {
  // The modal loop's own steps: the dialog manager's keys first.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A control's message is offered to its top-level window. Thread messages, such as the script
    // timer's, have no window and go straight to dispatch, so a queued script can start from in
    // here.
    HWND dialog = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (dialog && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::vector<MenuEntry> SystemMenuEntries(HWND hwnd) {
  std::vector<MenuEntry> entries;
  // FALSE asks for the window's own menu with its changes; TRUE would reset it to the default.
  // Without a menu the list is empty.
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  for (int i = 0, n = menu ? GetMenuItemCount(menu) : 0; i < n; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    // Looked up by position. cch is overwritten by the call, hence the structure set up anew for
    // each item.
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    entries.push_back({(info.fType & MFT_SEPARATOR) != 0, info.wID, text});
  }
  return entries;
}

void ResizeClient(HWND hwnd, int width, int height) {
  RECT r{0, 0, width, height};
  // Grows the client size by the frame. With 8 pixels on either side, 642 becomes left -8 and
  // right 650, so the window is 658 wide.
  AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
  // SWP_NOREDRAW leaves the repainting to the test.
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  PumpMessages();
  RECT client;
  GetClientRect(hwnd, &client);
  // Fails the test where the window did not take the size asked for.
  EXPECT_EQ(client.right, width);
  EXPECT_EQ(client.bottom, height);
}

std::vector<std::uint32_t> ClientPixels(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (words.empty()) return words;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // Negative for a top-down bitmap, so that pixel (x, y) is word y * width + x: at width 650,
  // (600, 100) is word 65600.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HDC window = GetDC(hwnd);
  BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
  ReleaseDC(hwnd, window);
  // GDI may batch its calls; the copy has to be finished before the bits are read directly.
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // The top byte carries no colour and is cleared, so that words compare as 0xRRGGBB.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = pixels[i] & 0xFFFFFFu;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return words;
}

IAccessible* ClientAccessible(HWND hwnd) {
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static_cast<void>(com);
  const LRESULT answer = SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  // Zero means the window offered no object, a negative value an error.
  if (answer <= 0) return nullptr;
  IAccessible* object = nullptr;
  if (FAILED(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object)))) return nullptr;
  return object;
}

std::vector<WinEvent> TakeWinEvents() {
  // Hooked on first use, for the whole process, from this thread.
  static const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, GetCurrentProcessId(),
                                                    0, WINEVENT_OUTOFCONTEXT);
  static_cast<void>(hook);
  PumpMessages();
  // Pumped first, since the hook's events are delivered only while messages are fetched. The
  // caller gets the list and an empty one stays behind.
  return std::exchange(g_winEvents, {});
}

CBackendDriver& Driver() {
  static CWin32Driver driver;
  return driver;
}
