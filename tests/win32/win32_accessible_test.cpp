// The client area's accessible object on the Win32 backend, in-process:
// the system's children, then the picture with its role, texts, place and
// hit test; what WM_GETOBJECT answers; the object once the window has gone;
// Render announced (a UI Automation notification and a live-region change);
// the texts in the user's language, and the About icon's name; the
// annotations made as the first question of a screen reader is answered.
// (Wine 8 marshals no IAccessible, so a screen reader in another process,
// or AccessibleObjectFromWindow, cannot reach the object there: it is
// asked directly.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "about_box.h"
#include "backend_driver.h"
#include "draw_image.h"
#include "picture_description.h"
#include "platform/dialog_core.h"
#include "render_dlg.h"
#include "resource.h"
#include "scene.h"
#include "resources.h"
#include "win32_accessible.h"
#include "win32_announce.h"
#include "win32_dialog.h"
#include "win32_dialog_fixture.h"
#include "win32_driver.h"
#include "win32_text.h"

namespace {

// Opens the real dialogs through the driver and questions the client area's IAccessible inside the
// callback given to Run, while the window exists; each callback ends by clicking OK to close the
// dialog. The helpers hide the VARIANT and BSTR handling, so that the tests compare plain roles,
// texts and results. The picture's child id is read from PictureId() at run time, because it
// follows however many children the system reports. Expected texts come from DescribePicture and
// expected places from ImageAreaIn, not from the object under test.
VARIANT Child(LONG id) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// A BSTR getter's text, and what it returned.
struct Text {
  HRESULT hr;
  std::string text;
};

// The getter is a member pointer, so name and description share one path. The caller owns the
// returned BSTR and frees it here; SysFreeString accepts null, so a getter that gives no text
// yields an empty string with its result kept in hr.
Text Get(IAccessible& acc, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), LONG child) {
  BSTR text = nullptr;
  const HRESULT hr = (acc.*get)(Child(child), &text);
  Text out{hr, text ? Utf8(std::wstring_view(text, SysStringLen(text))) : std::string()};
  SysFreeString(text);
  return out;
}

// -1 stands for a failed call or a role that is not a number; it equals no ROLE_SYSTEM constant,
// so it cannot pass for a real role.
LONG Role(IAccessible& acc, LONG child) {
  VARIANT role;
  VariantInit(&role);
  if (acc.get_accRole(Child(child), &role) != S_OK || role.vt != VT_I4) return -1;
  return role.lVal;
}

// A child's name and role: asked of the child's own object where the
// system's proxy gives one (a control's window), else of its parent.
struct Kid {
  LONG role;
  std::string name;
};

// An object of the child's own is asked about itself, hence CHILDID_SELF; without one, or if it
// offers no IAccessible, the parent is asked by id. Both references obtained here are released
// before returning.
Kid KidOf(IAccessible& parent, LONG id) {
  IDispatch* dispatch = nullptr;
  if (parent.get_accChild(Child(id), &dispatch) == S_OK && dispatch) {
    IAccessible* own = nullptr;
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&own));
    dispatch->Release();
    if (own) {
      Kid kid{Role(*own, CHILDID_SELF), Get(*own, &IAccessible::get_accName, CHILDID_SELF).text};
      own->Release();
      return kid;
    }
  }
  return {Role(parent, id), Get(parent, &IAccessible::get_accName, id).text};
}

// Only the top left corner needs converting, since moving to screen coordinates leaves the side
// unchanged. Right and bottom are exclusive, as usual for a RECT.
RECT SquareOnScreen(HWND hwnd, CDialogBase& dlg) {
  const ImageArea area = ImageAreaIn(dlg.GetClientRect(), dlg.GetDpi());
  POINT from{area.left, area.top};
  ClientToScreen(hwnd, &from);
  return {from.x, from.y, from.x + area.side, from.y + area.side};
}

class Win32Accessible : public Win32DialogTest {};

TEST_F(Win32Accessible, TheClientHoldsTheSystemsChildrenThenThePicture) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    // This size gives the square a side of 380, the number passed to DescribePicture below.
    Driver().Resize(d, 650, 400);
    IAccessible& client = Native(d).Accessible();
    long count = 0;
    ASSERT_EQ(client.get_accChildCount(&count), S_OK);
    // PictureId is not part of IAccessible, so the reference is cast back to the class that
    // Accessible() returns.
    const LONG picture = static_cast<CWin32Accessible&>(client).PictureId();
    EXPECT_EQ(count, picture) << "the picture is the last child";

    // The system's proxy for the three buttons, as it gives them.
    IAccessible* standard = nullptr;
    const HRESULT made = CreateStdAccessibleObject(WindowHandle(d), OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&standard));
    if (SUCCEEDED(made)) {
      long own = 0;
      standard->get_accChildCount(&own);
      // Child ids run from 1, so with three buttons own is 3 and the picture is 4.
      EXPECT_EQ(picture, own + 1);
      for (LONG id = 1; id <= own; ++id) {
        SCOPED_TRACE(id);
        const Kid ours = KidOf(client, id);
        const Kid system = KidOf(*standard, id);
        EXPECT_EQ(ours.role, system.role);
        EXPECT_EQ(ours.name, system.name);
      }
      standard->Release();
    } else {
      // Wine 8 has no standard object for a dialog's client area
      // (E_NOINTERFACE): the picture is then the only child.
      EXPECT_EQ(picture, 1) << std::hex << made;
    }

    // Nothing has been rendered yet, so the picture is still the test pattern.
    const AccessiblePicture expected = *DescribePicture(ImageContent::kTestPattern, 380);
    EXPECT_EQ(Role(client, picture), ROLE_SYSTEM_GRAPHIC);
    const Text name = Get(client, &IAccessible::get_accName, picture);
    EXPECT_EQ(name.hr, S_OK);
    EXPECT_EQ(name.text, expected.name);
    EXPECT_EQ(Get(client, &IAccessible::get_accDescription, picture).text, expected.description);
    VARIANT state;
    VariantInit(&state);
    ASSERT_EQ(client.get_accState(Child(picture), &state), S_OK);
    EXPECT_EQ(state.lVal & STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY);
    EXPECT_EQ(state.lVal & STATE_SYSTEM_FOCUSABLE, 0) << "not a tab stop";
    // A non-null start value, never dereferenced, shows that get_accChild itself clears the
    // pointer.
    IDispatch* element = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(client.get_accChild(Child(picture), &element), S_FALSE) << "an element, not an object";
    EXPECT_EQ(element, nullptr);
    VARIANT after;
    VariantInit(&after);
    EXPECT_NE(client.get_accRole(Child(picture + 1), &after), S_OK) << "nothing after the picture";
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Accessible, ThePictureIsWhereTheSquareIsAndHitTestingFindsIt) {
  struct Row {
    const char* name;
    // The sizes cover a side of 512, one of 380 limited by the height, a window whose width is the
    // limit, and a square larger than 512.
    int width, height;
  } rows[] = {{"one to one", 642, 532}, {"shrunk", 650, 400}, {"tall", 300, 700}, {"large", 1000, 900}};
  CRenderDlg dlg;
  Driver().Run(dlg, [&](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    IAccessible& client = Native(d).Accessible();
    const LONG picture = static_cast<CWin32Accessible&>(client).PictureId();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // The same object and id serve every size, so the location has to follow the window as it is
      // now.
      Driver().Resize(d, row.width, row.height);
      const RECT square = SquareOnScreen(hwnd, d);
      long x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(client.accLocation(&x, &y, &w, &h, Child(picture)), S_OK);
      EXPECT_EQ(x, square.left);
      EXPECT_EQ(y, square.top);
      EXPECT_EQ(w, square.right - square.left);
      EXPECT_EQ(h, square.bottom - square.top);

      // The edges are half open: with left 100 and side 380, x = 479 is inside and x = 480 is not.
      struct Point {
        const char* name;
        LONG x, y;
        bool picture;
      } points[] = {
          {"top left", square.left, square.top, true},
          {"centre", (square.left + square.right) / 2, (square.top + square.bottom) / 2, true},
          {"bottom right", square.right - 1, square.bottom - 1, true},
          {"just right of it", square.right, square.top, false},
          {"just above it", square.left, square.top - 1, false},
      };
      for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        VARIANT hit;
        VariantInit(&hit);
        client.accHitTest(p.x, p.y, &hit);
        // The type is tested first, because lVal means a child id only in a VT_I4; a hit may also
        // be empty or an object.
        EXPECT_EQ(hit.vt == VT_I4 && hit.lVal == picture, p.picture);
        // Releases the object when the hit was given as one.
        VariantClear(&hit);
      }
    }
    // Over a button the system's answer stands: not the picture.
    RECT button;
    GetWindowRect(GetDlgItem(hwnd, IDC_RENDER), &button);
    VARIANT hit;
    VariantInit(&hit);
    client.accHitTest((button.left + button.right) / 2, (button.top + button.bottom) / 2, &hit);
    EXPECT_FALSE(hit.vt == VT_I4 && hit.lVal == picture);
    VariantClear(&hit);
    Driver().Click(d, kIdOk);
  });
}

// Moves to monitors of other DPIs, two and three in a row: after each the
// picture is the square at the DPI the window was told of, with the client
// area as the window now has it.
TEST_F(Win32Accessible, ThePictureFollowsEachDpiChange) {
  const std::vector<std::vector<UINT>> moves = {{144, 192}, {192, 120, 144}};
  for (const std::vector<UINT>& dpis : moves) {
    CRenderDlg dlg;
    Driver().Run(dlg, [&](CDialogBase& d) {
      HWND hwnd = WindowHandle(d);
      IAccessible& client = Native(d).Accessible();
      const LONG picture = static_cast<CWin32Accessible&>(client).PictureId();
      for (const UINT dpi : dpis) {
        SCOPED_TRACE(dpi);
        RECT suggested;
        GetWindowRect(hwnd, &suggested);
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT client_rect;
        GetClientRect(hwnd, &client_rect);
        const ImageArea area =
            ImageAreaIn(Rect{0, 0, client_rect.right, client_rect.bottom}, static_cast<int>(dpi));
        POINT corner{area.left, area.top};
        ClientToScreen(hwnd, &corner);
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(client.accLocation(&x, &y, &w, &h, Child(picture)), S_OK);
        EXPECT_EQ(x, corner.x);
        EXPECT_EQ(y, corner.y);
        EXPECT_EQ(w, area.side);
        EXPECT_EQ(h, area.side);
        EXPECT_EQ(d.GetDpi(), static_cast<int>(dpi));
      }
      Driver().Click(d, kIdOk);
    });
  }
}

TEST_F(Win32Accessible, NavigationReachesThePictureLastAndLeadsBack) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    IAccessible& client = Native(d).Accessible();
    const LONG picture = static_cast<CWin32Accessible&>(client).PictureId();
    VARIANT end;
    VariantInit(&end);
    ASSERT_EQ(client.accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &end), S_OK);
    EXPECT_EQ(end.vt, VT_I4);
    EXPECT_EQ(end.lVal, picture);
    if (picture > 1) {
      ASSERT_EQ(client.accNavigate(NAVDIR_PREVIOUS, Child(picture), &end), S_OK);
      EXPECT_EQ(end.lVal, picture - 1) << "the system's last child";
    } else {
      EXPECT_EQ(client.accNavigate(NAVDIR_PREVIOUS, Child(picture), &end), S_FALSE) << "the only child";
    }
    EXPECT_EQ(client.accNavigate(NAVDIR_NEXT, Child(picture), &end), S_FALSE);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Accessible, WmGetObjectAnswersTheClientAndLeavesTheRestToTheSystem) {
  // What the platform makes of an accessible object handed over: a
  // positive cookie on Windows, E_NOINTERFACE under Wine 8.
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    IAccessible& client = Native(d).Accessible();
    // The platform's answer is taken first as the yardstick for the window's. A positive value is
    // a cookie that is redeemed once, through ObjectFromLresult.
    const LRESULT platform = LresultFromObject(IID_IAccessible, 0, &client);
    if (platform > 0) {  // taken back, so that nothing is left behind
      IAccessible* back = nullptr;
      if (SUCCEEDED(ObjectFromLresult(platform, IID_IAccessible, 0, reinterpret_cast<void**>(&back)))) back->Release();
    }
    const LRESULT answer = SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_NE(answer, 0) << "the client area left to the system";
    EXPECT_EQ(answer > 0, platform > 0);
    if (answer > 0) {
      IAccessible* received = nullptr;
      ASSERT_EQ(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&received)), S_OK);
      long count = 0;
      received->get_accChildCount(&count);
      // The last child id equals the count, so this asks the received object for the picture.
      EXPECT_EQ(Role(*received, count), ROLE_SYSTEM_GRAPHIC);
      received->Release();
    } else {
      EXPECT_EQ(answer, platform) << "the platform's own answer for the object";
    }
    for (const LONG other : {OBJID_WINDOW, OBJID_SYSMENU, OBJID_VSCROLL}) {
      SCOPED_TRACE(other);
      EXPECT_EQ(SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(other)), 0);
    }
    Driver().Click(d, kIdOk);
  });

  CAboutBox about;
  Driver().Run(about, [](CDialogBase& d) {
    EXPECT_EQ(SendMessageW(WindowHandle(d), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0)
        << "a window with no picture is the system's";
    Driver().Click(d, kIdOk);
  });
}

// UI Automation notifications as the program raises them, recorded in place
// of the system's functions: no UI Automation client can listen in-process
// under Wine, whose uiautomationcore.dll has no UiaRaiseNotificationEvent.
struct UiaNotice {
  HWND hwnd;
  int kind;
  int processing;
  std::string text;
  std::string activity;
};
std::vector<UiaNotice> g_uiaNotices;
HWND g_providerHwnd = nullptr;

// A provider of no use but its reference count: what the recorder is handed.
struct CFakeProvider final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 0;
} g_provider;

HRESULT WINAPI RecordHostProvider(HWND hwnd, IRawElementProviderSimple** provider) {
  g_providerHwnd = hwnd;
  g_provider.AddRef();
  *provider = reinterpret_cast<IRawElementProviderSimple*>(static_cast<IUnknown*>(&g_provider));
  return S_OK;
}

HRESULT WINAPI RecordNotification(IRawElementProviderSimple* provider, int kind, int processing, BSTR text,
                                  BSTR activity) {
  EXPECT_EQ(static_cast<void*>(provider), static_cast<void*>(static_cast<IUnknown*>(&g_provider)));
  g_uiaNotices.push_back({g_providerHwnd, kind, processing, Utf8(std::wstring_view(text, SysStringLen(text))),
                          Utf8(std::wstring_view(activity, SysStringLen(activity)))});
  return S_OK;
}

class RecordedUia {
 public:
  RecordedUia() {
    g_uiaNotices.clear();
    UseUiaNotifications(&m_functions);
  }
  ~RecordedUia() { UseUiaNotifications(nullptr); }
  RecordedUia(const RecordedUia&) = delete;
  RecordedUia& operator=(const RecordedUia&) = delete;

 private:
  UiaNotificationFunctions m_functions{RecordHostProvider, RecordNotification};
};

TEST_F(Win32Accessible, RenderRaisesTheChangeEventsAndAnnouncesThePictureOnce) {
  RecordedUia uia;
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    Driver().Resize(d, 642, 532);
    const LONG picture = Native(d).Accessible().PictureId();
    const auto raisedForPicture = [&] {
      std::vector<DWORD> raised;
      for (const WinEvent& e : TakeWinEvents()) {
        if (e.hwnd == hwnd && e.object == OBJID_CLIENT && e.child == picture) raised.push_back(e.event);
      }
      return raised;
    };
    raisedForPicture();
    Driver().Click(d, IDC_RENDER);
    EXPECT_EQ(raisedForPicture(), (std::vector<DWORD>{EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE,
                                                      EVENT_OBJECT_LIVEREGIONCHANGED}));
    const AccessiblePicture scene = *DescribePicture(ImageContent::kScene, 512);
    EXPECT_EQ(Get(Native(d).Accessible(), &IAccessible::get_accName, picture).text, scene.name);
    ASSERT_EQ(g_uiaNotices.size(), 1u);
    EXPECT_EQ(g_uiaNotices[0].hwnd, hwnd);
    EXPECT_EQ(g_uiaNotices[0].kind, kUiaNotificationActionCompleted);
    EXPECT_EQ(g_uiaNotices[0].processing, kUiaNotificationMostRecent);
    EXPECT_EQ(g_uiaNotices[0].text, scene.name + "\n" + scene.description);
    EXPECT_FALSE(g_uiaNotices[0].activity.empty());
    EXPECT_EQ(g_provider.refs, 0u) << "the provider kept";

    // A resize and the same picture again are no news: the description's
    // change alone, nothing announced.
    Driver().Resize(d, 650, 400);
    Driver().Click(d, IDC_RENDER);
    EXPECT_EQ(raisedForPicture(), (std::vector<DWORD>{EVENT_OBJECT_DESCRIPTIONCHANGE}));
    Driver().Click(d, IDC_RENDER);
    EXPECT_TRUE(raisedForPicture().empty());
    EXPECT_EQ(g_uiaNotices.size(), 1u);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Accessible, TheNotificationFunctionsAreTheSystemFoldersWhereItHasThem) {
  // The test's own look-up in the system folder's uiautomationcore.dll.
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(folder, MAX_PATH), 0u);
  HMODULE uia = LoadLibraryExW((std::wstring(folder) + L"\\uiautomationcore.dll").c_str(), nullptr, 0);
  const bool has = uia && GetProcAddress(uia, "UiaRaiseNotificationEvent") && GetProcAddress(uia, "UiaHostProviderFromHwnd");
  EXPECT_EQ(SystemUiaNotifications().Available(), has);
  if (uia) FreeLibrary(uia);
  // Raising nothing is harmless where the system has nothing to raise with.
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    Driver().Click(d, IDC_RENDER);
    EXPECT_EQ(Driver().Picture(d)->name, DescribePicture(ImageContent::kScene, 512)->name);
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Accessible, TheTextsAreInTheUsersLanguageAndTheAboutIconIsNamed) {
  const unsigned language =
      PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? kLanguageJapanese : kLanguageEnglish;
  EXPECT_EQ(LoadResString(IDS_PICTURE_PATTERN), FindString(IDS_PICTURE_PATTERN, language));
  EXPECT_EQ(core::IconName(IDR_APPICON), FindString(IDS_APPICON_NAME, language));
  EXPECT_EQ(LoadResString(IDS_ABOUTBOX), FindString(IDS_ABOUTBOX)) << "the dialogs' own texts in every language";

  CAboutBox about;
  Driver().Run(about, [&](CDialogBase& d) {
    HWND icon = GetWindow(WindowHandle(d), GW_CHILD);
    ASSERT_NE(icon, nullptr);
    wchar_t kind[16] = {};
    GetClassNameW(icon, kind, 16);
    EXPECT_EQ(std::wstring(kind), L"Static");
    EXPECT_EQ(GetWindowLongW(icon, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
    // The name is the system's annotation, which the system's object for
    // the control carries; Wine 8 gives no such object (E_NOINTERFACE).
    IAccessible* object = nullptr;
    const HRESULT hr =
        AccessibleObjectFromWindow(icon, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr) && object) {
      EXPECT_EQ(Get(*object, &IAccessible::get_accName, CHILDID_SELF).text, core::IconName(IDR_APPICON));
      object->Release();
    } else {
      EXPECT_EQ(hr, E_NOINTERFACE) << "no accessible object for a reason other than Wine's";
    }
    Driver().Click(d, kIdOk);
  });
}

// A control whose caption is Japanese carries what a screen reader is to
// say of it: the English words as its description for a listener of any
// other language. An annotation of the system's, read back as the icon's
// name is, where the system gives the control's object.
TEST_F(Win32Accessible, TheCancelButtonIsDescribedInTheUsersLanguage) {
  const unsigned language =
      PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? kLanguageJapanese : kLanguageEnglish;
  const core::CaptionSpeech speech = core::SpeechOfCaption("ｷｬﾝｾﾙ");
  EXPECT_EQ(speech.description, language == kLanguageJapanese ? "" : FindString(IDS_SPOKEN_CANCEL, kLanguageEnglish));
  CRenderDlg dlg;
  Driver().Run(dlg, [&](CDialogBase& d) {
    HWND cancel = GetDlgItem(WindowHandle(d), kIdCancel);
    ASSERT_NE(cancel, nullptr);
    IAccessible* object = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(cancel, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                  reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr) && object) {
      EXPECT_EQ(Get(*object, &IAccessible::get_accName, CHILDID_SELF).text, "ｷｬﾝｾﾙ");
      EXPECT_EQ(Get(*object, &IAccessible::get_accDescription, CHILDID_SELF).text, speech.description);
      object->Release();
    } else {
      EXPECT_EQ(hr, E_NOINTERFACE) << "no accessible object for a reason other than Wine's";
    }
    Driver().Click(d, kIdOk);
  });
}

TEST_F(Win32Accessible, AnObjectKeptPastTheWindowAnswersDisconnected) {
  IAccessible* kept = nullptr;
  CRenderDlg dlg;
  Driver().Run(dlg, [&](CDialogBase& d) {
    kept = &Native(d).Accessible();
    // A reference of the test's own keeps the object alive after the dialog has let go of it.
    kept->AddRef();
    Driver().Click(d, kIdOk);
  });
  ASSERT_NE(kept, nullptr);
  long count = 0;
  EXPECT_EQ(kept->get_accChildCount(&count), RPC_E_DISCONNECTED);
  // The window is gone, so even the id the picture has beside three buttons gets the disconnected
  // result.
  EXPECT_EQ(Get(*kept, &IAccessible::get_accName, 4).hr, RPC_E_DISCONNECTED);
  VARIANT hit;
  EXPECT_EQ(kept->accHitTest(0, 0, &hit), RPC_E_DISCONNECTED);
  kept->Release();
}

// The annotations as the dialogs make them, recorded in place of the
// system's service: Wine 8's keeps none, so that nothing can be read back.
struct Annotation {
  HWND hwnd;
  LONG object;
  AnnotatedText which;
  std::string text;
  bool operator==(const Annotation&) const = default;
};

void PrintTo(const Annotation& a, std::ostream* os) {
  *os << "{hwnd " << a.hwnd << ", object " << a.object << (a.which == kAnnotatedName ? ", name " : ", description ")
      << '"' << a.text << "\"}";
}

std::mutex g_annotationsLock;  // the window's thread records, a reader's thread looks
std::vector<Annotation> g_annotations;

bool RecordAnnotation(HWND hwnd, LONG object, AnnotatedText which, const std::string& text) {
  const std::lock_guard<std::mutex> lock(g_annotationsLock);
  g_annotations.push_back({hwnd, object, which, text});
  return true;
}

std::vector<Annotation> RecordedAnnotations() {
  const std::lock_guard<std::mutex> lock(g_annotationsLock);
  return g_annotations;
}

class RecordingAnnotations {
 public:
  RecordingAnnotations() {
    g_annotations.clear();
    UseAnnotations(&m_functions);
  }
  ~RecordingAnnotations() { UseAnnotations(nullptr); }
  RecordingAnnotations(const RecordingAnnotations&) = delete;
  RecordingAnnotations& operator=(const RecordingAnnotations&) = delete;

 private:
  AnnotationFunctions m_functions{RecordAnnotation};
};

// What a dialog's texts call for, in the user's language: the window's
// caption and each control's (an icon's name), the controls in template
// order, as the window's children are.
std::vector<Annotation> AnnotationsOf(const DialogTemplate& tpl, HWND hwnd) {
  std::vector<Annotation> wanted;
  const auto caption = [&](HWND window, LONG object, std::string_view text) {
    const core::CaptionSpeech speech = core::SpeechOfCaption(text);
    if (!speech.name.empty()) wanted.push_back({window, object, kAnnotatedName, speech.name});
    if (!speech.description.empty()) wanted.push_back({window, object, kAnnotatedDescription, speech.description});
  };
  caption(hwnd, OBJID_WINDOW, tpl.caption);
  HWND control = GetWindow(hwnd, GW_CHILD);
  for (const ControlTemplate& ctl : tpl.controls) {
    if (ctl.kind == ControlKind::Icon) {
      const std::string name = core::IconName(ctl.resourceId);
      if (!name.empty()) wanted.push_back({control, OBJID_CLIENT, kAnnotatedName, name});
    } else {
      caption(control, OBJID_CLIENT, ctl.text);
    }
    control = GetWindow(control, GW_HWNDNEXT);
  }
  return wanted;
}

// The object UI Automation asks a window for (UiaRootObjectId), to learn
// whether it serves UI Automation itself.
constexpr LONG kUiaRootObject = -25;

// A screen reader's first question, to the window or to any control, and
// of any object, finds every annotation in place when it is answered; none
// is made before (no screen reader asks in the tests' session), nor again.
TEST_F(Win32Accessible, TheAnnotationsAreMadeAsTheFirstQuestionIsAnswered) {
  struct Case {
    const char* name;
    int dialog;
    int control;  // the asked window: the control at this place in the template, -1 the dialog
    LONG object;
  };
  const Case cases[] = {
      {"the main window's frame", IDD_RENDER_DIALOG, -1, OBJID_WINDOW},
      {"the main window's client area", IDD_RENDER_DIALOG, -1, OBJID_CLIENT},
      {"OK", IDD_RENDER_DIALOG, 0, OBJID_CLIENT},
      {"Cancel", IDD_RENDER_DIALOG, 1, OBJID_CLIENT},
      {"Cancel's frame", IDD_RENDER_DIALOG, 1, OBJID_WINDOW},
      {"Render, by UI Automation", IDD_RENDER_DIALOG, 2, kUiaRootObject},
      {"the About box's frame", IDD_ABOUTBOX, -1, OBJID_WINDOW},
      {"the About box's icon", IDD_ABOUTBOX, 0, OBJID_CLIENT},
      {"the About box's version text", IDD_ABOUTBOX, 1, OBJID_CLIENT},
      {"the About box's OK, by UI Automation", IDD_ABOUTBOX, 3, kUiaRootObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogTemplate* tpl = FindDialogTemplate(c.dialog);
    ASSERT_NE(tpl, nullptr);
    RecordingAnnotations recording;
    const auto script = [&](CDialogBase& d) {
      HWND hwnd = WindowHandle(d);
      const std::vector<Annotation> wanted = AnnotationsOf(*tpl, hwnd);
      if (c.dialog == IDD_ABOUTBOX) {
        EXPECT_FALSE(wanted.empty()) << "the icon has a name in every language";
      }
      EXPECT_EQ(RecordedAnnotations(), std::vector<Annotation>()) << "annotated before anyone asked";
      HWND asked = hwnd;
      for (int i = 0; i <= c.control; ++i) asked = i == 0 ? GetWindow(hwnd, GW_CHILD) : GetWindow(asked, GW_HWNDNEXT);
      ASSERT_NE(asked, nullptr);

      // From another thread, as a screen reader's question comes; this one
      // handles it while it waits.
      std::vector<Annotation> whenAnswered;
      std::atomic<bool> answered = false;
      std::thread reader([&] {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(asked, WM_GETOBJECT, 0, static_cast<LPARAM>(c.object), SMTO_BLOCK, 10000, &result);
        whenAnswered = RecordedAnnotations();
        answered = true;
      });
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!answered && std::chrono::steady_clock::now() < limit) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
        PumpMessages();
      }
      reader.join();
      ASSERT_TRUE(answered);
      EXPECT_EQ(whenAnswered, wanted);

      SendMessageW(asked, WM_GETOBJECT, 0, static_cast<LPARAM>(c.object));
      SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW));
      EXPECT_EQ(RecordedAnnotations(), wanted) << "annotated again";
      Driver().Click(d, kIdOk);
    };
    if (c.dialog == IDD_RENDER_DIALOG) {
      CRenderDlg dlg;
      Driver().Run(dlg, script);
    } else {
      CAboutBox about;
      Driver().Run(about, script);
    }
  }
}

}  // namespace

