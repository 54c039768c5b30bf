// How Windows screen readers hear of what changed in an element that does
// not have the focus, which a plain name change does not reach: a UI
// Automation notification, where the system has one (Windows 10 1709 and
// later), and a live-region change of an element marked as a polite live
// region. And the name of a control that has no text of its own, such as an
// icon. The last two go through the system's dynamic annotation.
#pragma once

#include "win32_windows.h"

#include <oleacc.h>

#include <string>

struct IRawElementProviderSimple;

// The UI Automation functions a notification needs, as the system has them;
// each nullptr where it has not.
struct UiaNotificationFunctions {
  HRESULT(WINAPI* hostProviderFromHwnd)(HWND hwnd, IRawElementProviderSimple** provider) = nullptr;
  HRESULT(WINAPI* raiseNotificationEvent)(IRawElementProviderSimple* provider, int kind, int processing,
                                          BSTR text, BSTR activityId) = nullptr;

  bool Available() const { return hostProviderFromHwnd && raiseNotificationEvent; }
};

// The system's: from uiautomationcore.dll in the system folder, looked up
// once. Wine 8's has no UiaRaiseNotificationEvent.
const UiaNotificationFunctions& SystemUiaNotifications();

// The functions AnnounceToScreenReaders() uses from now on; nullptr: the
// system's again. For tests, which cannot listen to UI Automation events
// in-process under Wine.
void UseUiaNotifications(const UiaNotificationFunctions* functions);

// What a UI Automation notification of ours says about, and how it stands
// against others of its activity: an action completed, the most recent
// notice standing for the ones before it.
constexpr int kUiaNotificationActionCompleted = 2;   // NotificationKind_ActionCompleted
constexpr int kUiaNotificationMostRecent = 3;        // NotificationProcessing_MostRecent
constexpr const wchar_t* kUiaPictureActivity = L"Pelora.Picture";

// Has screen readers say `text` now, of child `child` of the client object
// of `hwnd`, which has the new text already: a UI Automation notification
// of the window where the system has one, and the live-region change of the
// child, which MarkPoliteLiveRegion() has marked.
void AnnounceToScreenReaders(HWND hwnd, LONG child, const std::string& text);

// Dynamic annotation: the child `child` of the client object of `hwnd` is
// a polite live region; and object `object` (OBJID_CLIENT of a control,
// OBJID_WINDOW of the dialog) of `hwnd` has `text` as its name or its
// description. Both true when the system took the annotation (Wine 8's
// stubs do not); ClearAnnotations() removes them before the window goes.
enum AnnotatedText { kAnnotatedName, kAnnotatedDescription };
bool MarkPoliteLiveRegion(HWND hwnd, LONG child);
bool AnnotateText(HWND hwnd, LONG object, AnnotatedText which, const std::string& text);
void ClearAnnotations(HWND hwnd, LONG child);

// What AnnotateText() calls in place of the system's annotation service
// from now on; nullptr: the system's again. For tests, which cannot read
// an annotation back under Wine (its service keeps none).
struct AnnotationFunctions {
  bool (*annotateText)(HWND hwnd, LONG object, AnnotatedText which, const std::string& text) = nullptr;
};
void UseAnnotations(const AnnotationFunctions* functions);

// COM on this thread, for the accessible objects and the annotation
// service; initialised once and kept.
void EnsureCom();
