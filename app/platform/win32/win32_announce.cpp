/*
 * Brings changed text and annotated names to screen readers by two routes. An announcement goes
 * out as a UI Automation notification, if both functions were found, and then as a WinEvent for
 * the child, whatever became of the first. Annotations go through the system's annotation service,
 * which is created for one call and released again. Two replaceable tables can stand in for the
 * notification functions and for the text annotation; marking the live region and clearing use the
 * service in either case.
 */
#include "win32_announce.h"

#include "win32_text.h"

namespace {

// The UI Automation live-setting property and its polite value, for a
// dynamic annotation (UIAutomationCoreApi.h's LiveSetting_Property_GUID).
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLivePolite = 1;

// The annotation service and the name property, as oleacc.h has them;
// spelled here, as the import libraries' copies of these clash with each
// other's IID_IAccessible.
constexpr GUID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kAccPropServicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kDescriptionProperty = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// Both pointers are borrowed: a table handed in must stay alive until another one, or nullptr,
// takes its place.
const UiaNotificationFunctions* g_pUia = nullptr;  // nullptr: the system's
const AnnotationFunctions* g_pAnnotations = nullptr;  // nullptr: the system's service

// The annotation service, or nullptr where the system has none; the caller
// releases it.
IAccPropServices* PropServices() {
  // CoCreateInstance fails on a thread where COM has not been initialised.
  EnsureCom();
  IAccPropServices* services = nullptr;
  if (FAILED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServicesInterface,
                              reinterpret_cast<void**>(&services)))) {
    return nullptr;
  }
  return services;
}

// Gives up silently at each failure, since the caller raises its WinEvent in any case.
void RaiseUiaNotification(const UiaNotificationFunctions& uia, HWND hwnd, const std::string& text) {
  if (!uia.Available()) return;
  IRawElementProviderSimple* provider = nullptr;
  if (FAILED(uia.hostProviderFromHwnd(hwnd, &provider)) || !provider) return;
  const std::wstring wide = Utf16(text);
  BSTR shown = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  BSTR activity = SysAllocString(kUiaPictureActivity);
  // Either allocation can return nullptr; SysFreeString accepts that, so both are freed on one
  // path.
  if (shown && activity) {
    uia.raiseNotificationEvent(provider, kUiaNotificationActionCompleted, kUiaNotificationMostRecent, shown, activity);
  }
  SysFreeString(shown);
  SysFreeString(activity);
  // The provider type is only declared here, not defined. Every COM interface begins with
  // IUnknown's methods, so the cast is enough to give back the reference.
  reinterpret_cast<IUnknown*>(provider)->Release();
}

}  // namespace

void EnsureCom() {
  // Thread-local, so the first call on each thread initialises COM and later ones do nothing. The
  // result is not acted on: a failure shows up when an object is created.
  static thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static_cast<void>(com);
}

const UiaNotificationFunctions& SystemUiaNotifications() {
  // The library is never freed, which keeps the function pointers valid for the rest of the run.
  static const UiaNotificationFunctions functions = [] {
    UiaNotificationFunctions found;
    // From the system folder only, never from beside the program.
    if (HMODULE uia = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      found.hostProviderFromHwnd = reinterpret_cast<decltype(found.hostProviderFromHwnd)>(
          reinterpret_cast<void (*)()>(GetProcAddress(uia, "UiaHostProviderFromHwnd")));
      found.raiseNotificationEvent = reinterpret_cast<decltype(found.raiseNotificationEvent)>(
          reinterpret_cast<void (*)()>(GetProcAddress(uia, "UiaRaiseNotificationEvent")));
    }
    return found;
  }();
  return functions;
}

void UseUiaNotifications(const UiaNotificationFunctions* functions) { g_pUia = functions; }

void AnnounceToScreenReaders(HWND hwnd, LONG child, const std::string& text) {
  RaiseUiaNotification(g_pUia ? *g_pUia : SystemUiaNotifications(), hwnd, text);
  // The event carries no text: a listener asks the child for it, so the child must have its new
  // text before this call.
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, hwnd, OBJID_CLIENT, child);
}

bool MarkPoliteLiveRegion(HWND hwnd, LONG child) {
  IAccPropServices* services = PropServices();
  if (!services) return false;
  VARIANT polite;
  VariantInit(&polite);
  polite.vt = VT_I4;
  polite.lVal = kLivePolite;
  const HRESULT hr = services->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child),
                                           kLiveSettingProperty, polite);
  services->Release();
  return SUCCEEDED(hr);
}

void UseAnnotations(const AnnotationFunctions* functions) { g_pAnnotations = functions; }

bool AnnotateText(HWND hwnd, LONG object, AnnotatedText which, const std::string& text) {
  // A replacement returns before the service or COM is touched; a table whose function is nullptr
  // falls through to the system's.
  if (g_pAnnotations && g_pAnnotations->annotateText) return g_pAnnotations->annotateText(hwnd, object, which, text);
  IAccPropServices* services = PropServices();
  if (!services) return false;
  const HRESULT hr = services->SetHwndPropStr(hwnd, static_cast<DWORD>(object), CHILDID_SELF,
                                              which == kAnnotatedName ? kNameProperty : kDescriptionProperty,
                                              Utf16(text).c_str());
  services->Release();
  return SUCCEEDED(hr);
}

// Mirrors where the annotations were put: the live setting on the client's child, the texts on the
// window and on each direct child control. With two controls that makes four clearing calls. The
// controls must still exist, as they are found by walking the window's children.
void ClearAnnotations(HWND hwnd, LONG child) {
  IAccPropServices* services = PropServices();
  if (!services) return;
  MSAAPROPID live = kLiveSettingProperty;
  services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child), &live, 1);
  MSAAPROPID texts[] = {kNameProperty, kDescriptionProperty};
  services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_WINDOW), CHILDID_SELF, texts, 2);
  for (HWND control = GetWindow(hwnd, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
    services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, texts, 2);
  }
  services->Release();
}
