#include "win32_dialog.h"

#include <string>

#include "platform/dialog_core.h"
#include "win32_accessible.h"
#include "win32_announce.h"
#include "win32_app.h"
#include "win32_dialog_font.h"
#include "win32_dialog_template.h"
#include "win32_icon.h"
#include "win32_text.h"

namespace {

std::uint32_t ToSurfaceWord(COLORREF color) {
  return 0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
}

RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// Leaves the window's controls out of what is drawn through hdc.
void ExcludeControls(HWND hwnd, HDC hdc) {
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(hdc, r.left, r.top, r.right, r.bottom);
  }
}

// The dialog base units of a dialog in font, as the dialog manager takes
// them: the average width of the Latin letters, rounded, and the height.
SIZE DialogBaseUnits(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  GetTextExtentPoint32W(dc, kLetters, 52, &letters);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

}  // namespace

CWin32Dialog::CWin32Dialog(CModalEvents& events, const DialogTemplate& tpl) : m_events(events), m_tpl(tpl) {}

CWin32Dialog::~CWin32Dialog() {
  if (m_hScaledFont) DeleteObject(m_hScaledFont);
}

bool CWin32Dialog::Run(HWND owner) {
  // In the template's font, or in one that has its Japanese characters
  // where the system lacks that font.
  const std::string face = DialogFontFace(m_tpl.fontFace);
  DialogTemplate tpl = m_tpl;
  tpl.fontFace = face;
  const std::vector<WORD> bytes = BuildDialogTemplate(tpl);
  // The end code is the core's; what DialogBox returns cannot tell a
  // window it could not make (-1) from EndDialog(-1), WM_INITDIALOG can.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner,
                          DialogProc, reinterpret_cast<LPARAM>(this));
  m_hwnd = nullptr;
  // A screen reader may hold the accessible object longer than the window
  // lives; what it asks from now on fails.
  if (m_pAccessible) {
    m_pAccessible->Disconnect();
    m_pAccessible->Release();
    m_pAccessible = nullptr;
  }
  return m_bMade;
}

INT_PTR CALLBACK CWin32Dialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CWin32Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CWin32Dialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->m_hwnd = hwnd;
    self->m_bMade = true;
  }
  return self ? self->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR CWin32Dialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      m_nDpi = GetDpiForWindow(m_hwnd);
      const RECT client = ClientRect(m_hwnd);
      m_surface.Resize(client.right, client.bottom, Background());
      // Before the thread takes any message: no other thread's question can
      // reach a control sooner (a thread handles the messages another one
      // sends only while it waits for messages or sends one itself, which
      // the dialog manager, making the window and its controls, does not).
      WatchForScreenReaders();
      // TRUE: the dialog manager puts the focus on the first tab stop.
      return m_events.OnInitDialog(*this) ? TRUE : FALSE;
    }

    case WM_COMMAND:
      // A button's click, and Enter (the default button's id) and Esc
      // (IDCANCEL) as the dialog manager turns them into commands.
      m_events.OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;

    case WM_HELP:  // F1
      m_events.OnCommand(kIdHelp, 0);
      return TRUE;

    case WM_SYSCOMMAND: {
      // A command that reaches the base handler (moving, sizing, the
      // keyboard's way into the menu, ...) gets the system's handling: FALSE
      // sends it on to the dialog manager. Close has become Cancel there,
      // and a command the dialog took is the dialog's.
      const bool outer = m_bDefaultSysCommand;
      m_bDefaultSysCommand = false;
      m_events.OnSysCommand(static_cast<unsigned>(wParam), static_cast<std::intptr_t>(lParam));
      const bool system = m_bDefaultSysCommand;
      m_bDefaultSysCommand = outer;
      return system ? FALSE : TRUE;
    }

    case WM_ERASEBKGND:
      // The paint handler erases, in the surface, through Default().
      SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;

    case WM_PAINT:
      OnPaintMessage();
      return TRUE;

    case WM_ICONERASEBKGND: {
      // The whole of what the DC covers: a minimised window's client
      // rectangle is empty.
      HDC hdc = reinterpret_cast<HDC>(wParam);
      RECT all;
      GetClipBox(hdc, &all);
      FillRect(hdc, &all, GetSysColorBrush(COLOR_3DFACE));
      SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }

    case WM_QUERYDRAGICON: {
      const IconHandle icon = m_events.OnQueryDragIcon();
      return reinterpret_cast<INT_PTR>(icon ? icon->big : nullptr);
    }

    case WM_SIZE:
      // A minimised window keeps its surface for when it is restored.
      if (wParam != SIZE_MINIMIZED) {
        m_surface.Resize(LOWORD(lParam), HIWORD(lParam), Background());
        m_bPresentWhole = true;
      }
      return FALSE;

    case WM_GETOBJECT:
      AnnotateOnce();
      // The client area with its picture; a window without one, and every
      // other object, is the system's.
      if (static_cast<LONG>(lParam) == OBJID_CLIENT && m_events.Picture()) {
        // COM marshals the object to the caller.
        EnsureCom();
        SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, LresultFromObject(IID_IAccessible, wParam, &Accessible()));
        return TRUE;
      }
      return FALSE;

    case WM_DESTROY:
      // The annotations are the system's to keep until they are cleared.
      if (m_bAnnotated) ClearAnnotations(m_hwnd, m_pAccessible ? m_pAccessible->PictureId() : 0);
      return FALSE;

    case WM_CONTEXTMENU:
      // A right click anywhere in the window (its buttons pass it on), the
      // Menu key or Shift+F10: the system menu, as on the other systems.
      OpenSystemMenuAt(lParam);
      return TRUE;

    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return TRUE;

    default:
      return FALSE;
  }
}

void CWin32Dialog::OnPaintMessage() {
  // The region the system asks to repaint: what default processing erases.
  m_hUpdateRgn = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(m_hwnd, m_hUpdateRgn, FALSE);
  // The program draws the whole square whatever the region (through GetDC,
  // natively); the paint DC covers the whole client area so that one BitBlt
  // into it shows all of it.
  InvalidateRect(m_hwnd, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hwnd, &ps);
  m_bPresentWhole = false;
  m_events.OnPaint();
  ExcludeControls(m_hwnd, hdc);
  m_surface.Blit(hdc, ClientRect(m_hwnd));
  EndPaint(m_hwnd, &ps);
  DeleteObject(m_hUpdateRgn);
  m_hUpdateRgn = nullptr;
}

void CWin32Dialog::OpenSystemMenuAt(LPARAM where) {
  // From the keyboard (-1) there is no point on the screen: the menu opens
  // at the client area's top left corner, where the system menu's own
  // keyboard way opens it.
  POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (where == -1) {
    at = {0, 0};
    ClientToScreen(m_hwnd, &at);
  }
  HMENU menu = GetSystemMenu(m_hwnd, FALSE);
  if (!menu) return;
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr));
  // The choice as the system menu gives it, so that the program's items and
  // the system's own (Move, Close, ...) take their usual ways.
  if (command != 0) PostMessageW(m_hwnd, WM_SYSCOMMAND, command, MAKELPARAM(at.x, at.y));
}

void CWin32Dialog::OnDpiChanged(UINT dpi, const RECT& suggested) {
  m_nDpi = dpi;
  // Per-monitor v2 has the dialog manager rescale the controls and their
  // font itself.
  if (AreDpiAwarenessContextsEqual(GetWindowDpiAwarenessContext(m_hwnd),
                                   DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // With per-monitor v1 the dialog lays itself out again as the dialog
  // manager makes it at dpi: the template's font at its own point size, and
  // every rectangle from the template's dialog units through that font's
  // base units. Each change starts from the template, so however many come
  // in a row, the result is a fresh start's at the last one; the suggested
  // rectangle gives only the place.
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(m_hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
  font.lfHeight = -MulDiv(m_tpl.fontPoints, static_cast<int>(dpi), 72);
  font.lfWidth = 0;
  HFONT scaled = CreateFontIndirectW(&font);
  if (!scaled) return;
  const SIZE base = DialogBaseUnits(scaled);
  const auto x = [&](int units) { return MulDiv(units, base.cx, 4); };
  const auto y = [&](int units) { return MulDiv(units, base.cy, 8); };
  // The controls are the template's, in its order.
  HWND child = GetWindow(m_hwnd, GW_CHILD);
  for (const ControlTemplate& ctl : m_tpl.controls) {
    if (!child) break;
    // An icon's control takes the size of the system's icons, as when made.
    const bool icon = ctl.kind == ControlKind::Icon;
    const int cx = icon ? GetSystemMetricsForDpi(SM_CXICON, dpi) : x(ctl.cx);
    const int cy = icon ? GetSystemMetricsForDpi(SM_CYICON, dpi) : y(ctl.cy);
    SetWindowPos(child, nullptr, x(ctl.x), y(ctl.y), cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), TRUE);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  if (m_hScaledFont) DeleteObject(m_hScaledFont);
  m_hScaledFont = scaled;
  // The frame around the client area is the system's and, with per-monitor
  // v1, the same at every DPI: the window is the new client area plus it.
  RECT window{}, client{};
  GetWindowRect(m_hwnd, &window);
  GetClientRect(m_hwnd, &client);
  const int frame_cx = (window.right - window.left) - client.right;
  const int frame_cy = (window.bottom - window.top) - client.bottom;
  SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, x(m_tpl.cx) + frame_cx,
               y(m_tpl.cy) + frame_cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // The margins changed with the DPI: nothing drawn before is in place, so
  // all of the client area is drawn again, whichever way the size went.
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

std::uint32_t CWin32Dialog::Background() const { return ToSurfaceWord(GetSysColor(COLOR_3DFACE)); }

void CWin32Dialog::EndModal(int code) {
  if (m_hwnd) EndDialog(m_hwnd, code);
}

PixelSize CWin32Dialog::ClientSize() const {
  if (IsIconic(m_hwnd)) return {m_surface.Width(), m_surface.Height()};
  const RECT r = ClientRect(m_hwnd);
  return {r.right, r.bottom};
}

bool CWin32Dialog::IsMinimized() const { return IsIconic(m_hwnd) != FALSE; }

void CWin32Dialog::SetIcon(IconHandle icon, bool big) {
  HICON handle = icon ? (big ? icon->big : icon->small) : nullptr;
  SendMessageW(m_hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(handle));
}

std::vector<MenuItem> CWin32Dialog::OwnSystemMenuItems() const {
  std::vector<MenuItem> items;
  HMENU menu = GetSystemMenu(m_hwnd, FALSE);
  if (!menu) return items;
  // Once the program has added items, the system's are those before them.
  const int count = m_nShownMenuItems > 0 ? m_nOwnMenuItems : GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.fType & MFT_SEPARATOR) {
      items.push_back({kMenuSeparator, 0, std::string()});
    } else {
      items.push_back({kMenuString, info.wID, Utf8(text)});
    }
  }
  return items;
}

void CWin32Dialog::SystemMenuChanged(const CMenu& menu) {
  HMENU sysMenu = GetSystemMenu(m_hwnd, FALSE);
  if (!sysMenu) return;
  const std::vector<MenuItem>& items = menu.Items();
  if (m_nShownMenuItems == 0) {
    // The first sight of the core's menu: the system's own items are there.
    m_nOwnMenuItems = GetMenuItemCount(sysMenu);
    m_nShownMenuItems = m_nOwnMenuItems;
  }
  if (static_cast<int>(items.size()) < m_nShownMenuItems) {
    // Reverted: the system's own menu again.
    GetSystemMenu(m_hwnd, TRUE);
    sysMenu = GetSystemMenu(m_hwnd, FALSE);
    m_nShownMenuItems = m_nOwnMenuItems = GetMenuItemCount(sysMenu);
  }
  for (std::size_t i = static_cast<std::size_t>(m_nShownMenuItems); i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (item.flags & kMenuSeparator) {
      AppendMenuW(sysMenu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(sysMenu, MF_STRING, item.id, Utf16(item.text).c_str());
    }
  }
  m_nShownMenuItems = static_cast<int>(items.size());
}

void CWin32Dialog::DefaultSysCommand(unsigned, std::intptr_t) { m_bDefaultSysCommand = true; }

void CWin32Dialog::Present(const Rect& area) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  // GetDC's own cache DC, with the system leaving the controls out: cheaper
  // than excluding them one by one on every call. One BitBlt of the area;
  // of the whole client area the first time after a size change that no
  // paint message followed, as the system need not have kept the window's
  // pixels (Wine does not) while the DIB has.
  HDC hdc = GetDCEx(m_hwnd, nullptr, DCX_CACHE | DCX_CLIPCHILDREN);
  if (!hdc) return;
  m_surface.Blit(hdc, m_bPresentWhole ? ClientRect(m_hwnd) : RECT{area.left, area.top, area.right, area.bottom});
  m_bPresentWhole = false;
  ReleaseDC(m_hwnd, hdc);
}

void CWin32Dialog::EraseBackground() {
  // What BeginPaint's erasing covers: the update region, in the surface.
  if (!m_hUpdateRgn) return;
  FillRgn(m_surface.MemoryDc(), m_hUpdateRgn, GetSysColorBrush(COLOR_3DFACE));
  GdiFlush();
}

void CWin32Dialog::EraseIconBackground() {
  SendMessageW(m_hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(m_surface.MemoryDc()), 0);
  GdiFlush();
}

void CWin32Dialog::DrawIcon(int x, int y, IconHandle icon) {
  if (!icon || !icon->big) return;
  ::DrawIcon(m_surface.MemoryDc(), x, y, icon->big);
  GdiFlush();  // GDI's drawing in the bits before anyone reads them
}

void CWin32Dialog::PictureChanged(unsigned changes) {
  // Raised for the picture's child id in the client object, which a screen
  // reader then asks through WM_GETOBJECT.
  const LONG picture = Accessible().PictureId();
  if (changes & kPictureName) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hwnd, OBJID_CLIENT, picture);
  if (changes & kPictureDescription) NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, m_hwnd, OBJID_CLIENT, picture);
}

void CWin32Dialog::AnnouncePicture(const AccessiblePicture& picture) {
  // Beside the name and description events, which reach a screen reader
  // only for the element with the focus.
  AnnounceToScreenReaders(m_hwnd, Accessible().PictureId(), picture.name + "\n" + picture.description);
}

void CWin32Dialog::AnnotateCaption(HWND hwnd, LONG object, std::string_view caption) {
  const core::CaptionSpeech speech = core::SpeechOfCaption(caption);
  if (!speech.name.empty()) m_bAnnotated |= AnnotateText(hwnd, object, kAnnotatedName, speech.name);
  if (!speech.description.empty()) {
    m_bAnnotated |= AnnotateText(hwnd, object, kAnnotatedDescription, speech.description);
  }
}

void CWin32Dialog::AnnotateControls() {
  AnnotateCaption(m_hwnd, OBJID_WINDOW, m_tpl.caption);
  // The controls are the window's children in template order.
  HWND control = GetWindow(m_hwnd, GW_CHILD);
  for (const ControlTemplate& ctl : m_tpl.controls) {
    if (!control) break;
    if (ctl.kind == ControlKind::Icon) {
      const std::string name = core::IconName(ctl.resourceId);
      if (!name.empty()) m_bAnnotated |= AnnotateText(control, OBJID_CLIENT, kAnnotatedName, name);
    } else {
      AnnotateCaption(control, OBJID_CLIENT, ctl.text);
    }
    control = GetWindow(control, GW_HWNDNEXT);
  }
}

void CWin32Dialog::WatchForScreenReaders() {
  for (HWND control = GetWindow(m_hwnd, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
    SetWindowLongPtrW(control, GWLP_USERDATA, GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
  }
}

void CWin32Dialog::AnnotateOnce() {
  // Set first: the annotation service may ask the window itself.
  if (m_bAnnotationsMade) return;
  m_bAnnotationsMade = true;
  AnnotateControls();
}

LRESULT CALLBACK CWin32Dialog::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_GETOBJECT) {
    // The control's dialog, whose DialogProc has its object by now.
    if (auto* self = reinterpret_cast<CWin32Dialog*>(GetWindowLongPtrW(GetParent(hwnd), DWLP_USER))) {
      self->AnnotateOnce();
    }
  }
  return CallWindowProcW(own, hwnd, msg, wParam, lParam);
}

CWin32Accessible& CWin32Dialog::Accessible() {
  if (!m_pAccessible) {
    // The system's object keeps the controls' children as they are.
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(m_hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard)))) {
      standard = nullptr;
    }
    m_pAccessible = new CWin32Accessible(m_hwnd, m_events, standard);
    // What the picture says when it changes is read out without the focus.
    m_bAnnotated |= MarkPoliteLiveRegion(m_hwnd, m_pAccessible->PictureId());
  }
  return *m_pAccessible;
}

bool native::RunModal(const DialogTemplate& tpl, CModalEvents& events, CNativeWindow* owner) {
  // Every native window of this backend is a CWin32Dialog.
  HWND ownerHwnd = owner ? static_cast<CWin32Dialog*>(owner)->Handle() : nullptr;
  CWin32Dialog window(events, tpl);
  SetLastError(ERROR_SUCCESS);
  if (window.Run(ownerHwnd)) return true;
  ReportWindowFailure(tpl, GetLastError());
  return false;
}
