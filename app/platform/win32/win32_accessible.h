// What a screen reader sees of a dialog's client area on the Win32 backend:
// the system's own object for it (its children the controls, as the
// system's proxy gives them), with the picture the dialog draws added as
// one more child, an element of its own, after them. Given out on
// WM_GETOBJECT for OBJID_CLIENT.
#pragma once

#include "win32_windows.h"

#include <oleacc.h>

#include "platform/native_window.h"

class CWin32Accessible final : public IAccessible {
 public:
  // The object for the client area of `hwnd`, whose picture `events` tells
  // of; `standard`, the system's object for it, may be nullptr (then the
  // picture is the only child). Starts with one reference, the caller's.
  CWin32Accessible(HWND hwnd, const CWindowEvents& events, IAccessible* standard);
  CWin32Accessible(const CWin32Accessible&) = delete;
  CWin32Accessible& operator=(const CWin32Accessible&) = delete;

  // The window is going: from now on every call fails with
  // RPC_E_DISCONNECTED, as for an object whose server has gone, however
  // long a client keeps it.
  void Disconnect();

  // The picture's child id: after the system's children.
  long PictureId() const;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: no type information; clients call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IAccessible: the picture's child id answered here, everything else by
  // the system's object.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

 private:
  ~CWin32Accessible();

  bool IsPicture(const VARIANT& child) const;
  // The picture's rectangle on the screen; false when there is none.
  bool PictureOnScreen(RECT* rect) const;

  ULONG m_nRefs = 1;
  HWND m_hwnd;
  const CWindowEvents* m_pEvents;  // nullptr once disconnected
  IAccessible* m_pStandard;        // owned reference; nullptr: none
};
