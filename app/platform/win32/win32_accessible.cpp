/*
 * Answers accessibility calls for a window's client area by adding one drawn picture to the
 * children the system's object reports. A call first checks that the window is still connected,
 * then whether the child id is the picture's, and otherwise goes to the system's object if there
 * is one. The picture's id, texts and rectangle are fetched anew on each call, so no copy can go
 * stale. Disconnect() cuts both sources off, while reference counting goes on until the last
 * client lets go.
 */
#include "win32_accessible.h"

#include <optional>
#include <string>

#include "win32_text.h"

namespace {

// A text as a BSTR for the caller to free; S_FALSE with nullptr for none.
HRESULT ToBstr(const std::string& utf8, BSTR* out) {
  *out = nullptr;
  // An absent text is a success code without a string, so callers must look at the pointer and not
  // just test for failure.
  if (utf8.empty()) return S_FALSE;
  const std::wstring text = Utf16(utf8);
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // SysAllocStringLen() returns nullptr only when memory runs out, as the text is known not to be
  // empty here.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// CHILDID_SELF is 0 and stands for the client area itself, so children count from 1.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

}  // namespace

// Takes over the caller's reference to `standard` without an AddRef(); Disconnect() gives it back.
// `events` is only pointed to, so it must live until Disconnect().
CWin32Accessible::CWin32Accessible(HWND hwnd, const CWindowEvents& events, IAccessible* standard)
    : m_hwnd(hwnd), m_pEvents(&events), m_pStandard(standard) {}

CWin32Accessible::~CWin32Accessible() { Disconnect(); }

// May run twice, once from the owner and again from the destructor: the pointer is cleared after
// its release, so the second call does nothing. m_hwnd keeps its value, but the methods that use
// it test m_pEvents first.
void CWin32Accessible::Disconnect() {
  m_pEvents = nullptr;
  if (m_pStandard) m_pStandard->Release();
  m_pStandard = nullptr;
}

// With five system children the picture is number 6, with none it is 1. The id moves when the
// system's count changes, so it must not be stored across such a change. A failed count is taken
// as 0.
long CWin32Accessible::PictureId() const {
  long count = 0;
  if (m_pStandard && FAILED(m_pStandard->get_accChildCount(&count))) count = 0;
  return count + 1;
}

// The id alone is not enough: when the dialog draws no picture, the same number is passed on like
// any other child id.
bool CWin32Accessible::IsPicture(const VARIANT& child) const {
  return child.vt == VT_I4 && child.lVal == PictureId() && m_pEvents && m_pEvents->Picture();
}

// Converts the two corners from client to screen coordinates. On false, *rect is left unset and
// must not be read.
bool CWin32Accessible::PictureOnScreen(RECT* rect) const {
  const std::optional<AccessiblePicture> picture = m_pEvents ? m_pEvents->Picture() : std::nullopt;
  if (!picture) return false;
  POINT from{picture->rect.left, picture->rect.top};
  POINT to{picture->rect.right, picture->rect.bottom};
  ClientToScreen(m_hwnd, &from);
  ClientToScreen(m_hwnd, &to);
  *rect = {from.x, from.y, to.x, to.y};
  return true;
}

// --- IUnknown, IDispatch -------------------------------------------------------

HRESULT CWin32Accessible::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
    *object = static_cast<IAccessible*>(this);
    // The pointer handed out carries its own reference, which the client must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// IUnknown's methods work after Disconnect() too, since a client that still holds the object has
// to be able to release it. The count is a plain increment, so it relies on calls coming in on one
// thread.
ULONG CWin32Accessible::AddRef() { return ++m_nRefs; }

ULONG CWin32Accessible::Release() {
  // The count is copied first because the member is gone after the delete.
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT CWin32Accessible::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CWin32Accessible::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CWin32Accessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CWin32Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// --- IAccessible -------------------------------------------------------------------

// Each method fails once disconnected, answers for the picture, and passes
// anything else on to the system's object, or answers as for an element
// with nothing to say when there is none.

HRESULT CWin32Accessible::get_accParent(IDispatch** parent) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!parent) return E_POINTER;
  if (m_pStandard) return m_pStandard->get_accParent(parent);
  *parent = nullptr;
  return S_FALSE;
}

// Takes the system's count back out of PictureId(), so a count and an id agree: five controls and
// a picture give 6, the picture's own id.
HRESULT CWin32Accessible::get_accChildCount(long* count) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!count) return E_POINTER;
  *count = PictureId() - 1 + (m_pEvents->Picture() ? 1 : 0);
  return S_OK;
}

HRESULT CWin32Accessible::get_accChild(VARIANT child, IDispatch** object) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!object) return E_POINTER;
  *object = nullptr;
  // An element, not an object of its own: its parent answers for it.
  if (IsPicture(child)) return S_FALSE;
  // Without a system object no child has an object of its own, so any other id is invalid.
  return m_pStandard ? m_pStandard->get_accChild(child, object) : E_INVALIDARG;
}

HRESULT CWin32Accessible::get_accName(VARIANT child, BSTR* name) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!name) return E_POINTER;
  if (IsPicture(child)) return ToBstr(m_pEvents->Picture()->name, name);
  if (m_pStandard) return m_pStandard->get_accName(child, name);
  *name = nullptr;
  // With no system object the client area itself is valid but nameless, while an unknown child is
  // an error.
  return IsSelf(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT CWin32Accessible::get_accValue(VARIANT child, BSTR* value) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (IsPicture(child)) return S_FALSE;
  return m_pStandard ? m_pStandard->get_accValue(child, value) : S_FALSE;
}

HRESULT CWin32Accessible::get_accDescription(VARIANT child, BSTR* description) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!description) return E_POINTER;
  if (IsPicture(child)) return ToBstr(m_pEvents->Picture()->description, description);
  if (m_pStandard) return m_pStandard->get_accDescription(child, description);
  *description = nullptr;
  return S_FALSE;
}

HRESULT CWin32Accessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!role) return E_POINTER;
  // The client area gets its role here only when the system's object is absent; otherwise that
  // object decides.
  if (IsPicture(child) || (!m_pStandard && IsSelf(child))) {
    role->vt = VT_I4;
    role->lVal = IsPicture(child) ? ROLE_SYSTEM_GRAPHIC : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  if (m_pStandard) return m_pStandard->get_accRole(child, role);
  role->vt = VT_EMPTY;
  return E_INVALIDARG;
}

HRESULT CWin32Accessible::get_accState(VARIANT child, VARIANT* state) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!state) return E_POINTER;
  if (IsPicture(child)) {
    state->vt = VT_I4;
    // While the window is minimised the picture still exists as a child but is flagged invisible.
    // Otherwise it is only read-only.
    state->lVal = STATE_SYSTEM_READONLY | (IsIconic(m_hwnd) ? STATE_SYSTEM_INVISIBLE : 0);
    return S_OK;
  }
  if (m_pStandard) return m_pStandard->get_accState(child, state);
  state->vt = VT_I4;
  state->lVal = 0;
  return IsSelf(child) ? S_OK : E_INVALIDARG;
}

HRESULT CWin32Accessible::get_accHelp(VARIANT child, BSTR* help) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!help) return E_POINTER;
  *help = nullptr;
  if (IsPicture(child) || !m_pStandard) return S_FALSE;
  return m_pStandard->get_accHelp(child, help);
}

HRESULT CWin32Accessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (IsPicture(child) || !m_pStandard) return S_FALSE;
  return m_pStandard->get_accHelpTopic(file, child, topic);
}

HRESULT CWin32Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  if (IsPicture(child) || !m_pStandard) return S_FALSE;
  return m_pStandard->get_accKeyboardShortcut(child, shortcut);
}

HRESULT CWin32Accessible::get_accFocus(VARIANT* focus) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!focus) return E_POINTER;
  // The picture never has the focus: the system knows where it is.
  if (m_pStandard) return m_pStandard->get_accFocus(focus);
  // VT_EMPTY tells the client that nothing in this object has the focus.
  focus->vt = VT_EMPTY;
  return S_FALSE;
}

HRESULT CWin32Accessible::get_accSelection(VARIANT* selection) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!selection) return E_POINTER;
  if (m_pStandard) return m_pStandard->get_accSelection(selection);
  selection->vt = VT_EMPTY;
  return S_FALSE;
}

HRESULT CWin32Accessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!action) return E_POINTER;
  *action = nullptr;
  if (IsPicture(child) || !m_pStandard) return S_FALSE;  // nothing to do with a picture
  return m_pStandard->get_accDefaultAction(child, action);
}

HRESULT CWin32Accessible::accSelect(long flags, VARIANT child) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (IsPicture(child) || !m_pStandard) return S_FALSE;
  return m_pStandard->accSelect(flags, child);
}

HRESULT CWin32Accessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!left || !top || !width || !height) return E_POINTER;
  RECT r;
  // PictureOnScreen() asks for the picture again and fills r; the size is the difference of the
  // corners, so 10 to 110 gives a width of 100.
  if (IsPicture(child) && PictureOnScreen(&r)) {
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  if (m_pStandard) return m_pStandard->accLocation(left, top, width, height, child);
  return E_INVALIDARG;
}

HRESULT CWin32Accessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!end) return E_POINTER;
  end->vt = VT_EMPTY;
  // The picture is the last child: from it, back to the system's last one.
  if (IsPicture(start)) {
    // With five controls, going back from picture 6 leads to child 5. An id of 1 means there is no
    // control before it, and any direction but previous leads nowhere.
    if (direction != NAVDIR_PREVIOUS || PictureId() == 1) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = PictureId() - 1;
    return S_OK;
  }
  // The system's object does not know of the picture and would name its own last control, so this
  // one move is answered before it is asked.
  if (IsSelf(start) && direction == NAVDIR_LASTCHILD && m_pEvents->Picture()) {
    end->vt = VT_I4;
    end->lVal = PictureId();
    return S_OK;
  }
  return m_pStandard ? m_pStandard->accNavigate(direction, start, end) : S_FALSE;
}

HRESULT CWin32Accessible::accHitTest(long x, long y, VARIANT* child) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  if (!child) return E_POINTER;
  RECT r;
  const POINT at{x, y};
  // The picture is tested before the system's object, so it wins where a control overlaps it.
  // PtInRect() leaves out the right and bottom edges: a picture from 10 to 110 is hit at 109 but
  // not at 110.
  if (PictureOnScreen(&r) && PtInRect(&r, at)) {
    child->vt = VT_I4;
    child->lVal = PictureId();
    return S_OK;
  }
  if (m_pStandard) return m_pStandard->accHitTest(x, y, child);
  child->vt = VT_EMPTY;
  return S_FALSE;
}

HRESULT CWin32Accessible::accDoDefaultAction(VARIANT child) {
  if (!m_pEvents) return RPC_E_DISCONNECTED;
  // The usual answer for an element without a default action, in line with get_accDefaultAction(),
  // which gives no text for the picture.
  if (IsPicture(child)) return DISP_E_MEMBERNOTFOUND;
  return m_pStandard ? m_pStandard->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
}

// Names and values cannot be set through this object, not even those of controls: the call is not
// passed on.
HRESULT CWin32Accessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT CWin32Accessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

