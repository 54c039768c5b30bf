// The dialog core: the platform layer of platform.h, written once over the
// native window of whichever backend is linked. Here live the rules every
// platform keeps: the modal run and its end code, the system-menu model,
// string lookup, metrics, and when drawn pixels reach the screen.
#include <cstdio>
#include <map>
#include <optional>

#include "dialog_core.h"
#include "native_window.h"
#include "resource_texts.h"
#include "resources.h"

// One modal run of a dialog: made by DoModal() on its stack, and the native
// window's way in to the dialog's handlers while the run lasts.
class CDialogCore final : public CModalEvents {
 public:
  CDialogCore(CDialogBase& dlg, const DialogTemplate& tpl)
      : m_dlg(dlg), m_tpl(tpl), m_pOuter(s_pInnermost) {
    s_pInnermost = this;
  }
  ~CDialogCore() { s_pInnermost = m_pOuter; }
  CDialogCore(const CDialogCore&) = delete;
  CDialogCore& operator=(const CDialogCore&) = delete;

  // The run in progress of that dialog; nullptr outside DoModal().
  static CDialogCore* Of(const CDialogBase& dlg) { return dlg.m_pCore; }
  static CDialogCore* Innermost() { return s_pInnermost; }
  CDialogBase& Dialog() const { return m_dlg; }

  // The window of the innermost dialog that was running when this one
  // began; nullptr for the first.
  CNativeWindow* OuterWindow() const { return m_pOuter ? m_pOuter->m_pWindow : nullptr; }

  CNativeWindow* Window() const { return m_pWindow; }
  void Detach() { m_pWindow = nullptr; }
  const std::optional<int>& EndCode() const { return m_optEndCode; }

  // A later EndDialog() before the loop has returned gives the code, as on
  // the platforms' own dialogs.
  void End(int code) {
    m_optEndCode = code;
    if (m_pWindow) m_pWindow->EndModal(code);
  }

  CMenu* SystemMenu(bool revert) {
    if (!m_optMenu) return nullptr;
    if (revert) {
      ResetSystemMenu();
      m_pWindow->SystemMenuChanged(*m_optMenu);
      return nullptr;
    }
    return &*m_optMenu;
  }

  // The paint protocol. Inside a paint message nothing is presented: the
  // backend puts the surface on the screen once, as the message ends, so
  // drawing in a paint message never reaches the screen twice. Outside one,
  // ReleaseDC() and the end of a CPaintContext present at once.

  CSurface* AcquireDC() {
    if (!m_pWindow) return nullptr;
    ++m_nDCs;
    return &m_pWindow->Surface();
  }

  void ReleaseDC(CSurface* dc) {
    // A surface that is not the window's, or one released twice, is not
    // the window's to present.
    if (!m_pWindow || dc != &m_pWindow->Surface() || m_nDCs == 0) return;
    --m_nDCs;
    if (!m_bInPaint) Present();
  }

  // Default processing of the message in progress: a paint message is
  // validated and its background erased, once; any other message shows
  // nothing.
  void Default() {
    if (!m_pWindow || !m_bInPaint || m_bValidated) return;
    m_bValidated = true;
    m_pWindow->EraseBackground();
  }

  // What a CPaintContext does as it is made: validate without erasing.
  CSurface* BeginPaint() {
    if (!m_pWindow) return nullptr;
    if (m_bInPaint) m_bValidated = true;
    return &m_pWindow->Surface();
  }

  void EndPaint() {
    if (m_pWindow && !m_bInPaint) Present();
  }

  // CModalEvents: the native window's calls, on to the dialog's handlers.
  bool OnInitDialog(CNativeWindow& window) override {
    m_pWindow = &window;
    if (m_tpl.style & kDlgSysMenu) ResetSystemMenu();
    if (m_optMenu) window.SystemMenuChanged(*m_optMenu);
    const bool focusFirst = m_dlg.OnInitDialog();
    m_optToldPicture = m_dlg.OnGetAccessiblePicture();
    return focusFirst;
  }

  void OnCommand(int id, int code) override { m_dlg.OnCommand(id, code); }

  void OnSysCommand(unsigned id, std::intptr_t param) override { m_dlg.OnSysCommand(id, param); }

  void OnPaint() override {
    // A paint message that arrives while the handler runs (a platform that
    // paints synchronously) is the same message.
    if (m_bInPaint) return;
    m_bInPaint = true;
    m_bValidated = false;
    m_dlg.OnPaint();
    m_bInPaint = false;
    // The backend presents the message's whole update region.
    if (m_pWindow) m_pWindow->Surface().ClearDrawn();
  }

  IconHandle OnQueryDragIcon() override { return m_dlg.OnQueryDragIcon(); }

  const CMenu* SystemMenu() const override { return m_optMenu ? &*m_optMenu : nullptr; }

  std::optional<AccessiblePicture> Picture() const override { return m_dlg.OnGetAccessiblePicture(); }

  // A screen reader hears of a text of the picture when it differs from the
  // one it was told last: the texts the picture had when the window was
  // made, then at each change since.
  void PictureChanged() {
    if (!m_pWindow) return;
    std::optional<AccessiblePicture> now = m_dlg.OnGetAccessiblePicture();
    const AccessiblePicture none{};
    const AccessiblePicture& was = m_optToldPicture ? *m_optToldPicture : none;
    const AccessiblePicture& is = now ? *now : none;
    unsigned changes = 0;
    if (is.name != was.name) changes |= CNativeWindow::kPictureName;
    if (is.description != was.description) changes |= CNativeWindow::kPictureDescription;
    m_optToldPicture = std::move(now);
    if (changes) m_pWindow->PictureChanged(changes);
    // A screen reader presents a plain change only of the object with the
    // focus, which the picture never has: that the square shows something
    // else is announced as well. A new size alone, which changes only the
    // description, is not news.
    if ((changes & CNativeWindow::kPictureName) && m_optToldPicture) m_pWindow->AnnouncePicture(*m_optToldPicture);
  }

 private:
  // Only what was drawn since the last presentation reaches the screen.
  void Present() {
    CSurface& surface = m_pWindow->Surface();
    const Rect drawn = surface.Drawn();
    surface.ClearDrawn();
    m_pWindow->Present(drawn);
  }

  void ResetSystemMenu() {
    m_optMenu.emplace(m_pWindow->OwnSystemMenuItems(),
                      [window = m_pWindow](const CMenu& menu) { window->SystemMenuChanged(menu); });
  }

  static inline CDialogCore* s_pInnermost = nullptr;

  CDialogBase& m_dlg;
  const DialogTemplate& m_tpl;
  CDialogCore* const m_pOuter;
  CNativeWindow* m_pWindow = nullptr;  // from OnInitDialog() until the run ends
  std::optional<CMenu> m_optMenu;      // for a template with a system menu
  std::optional<int> m_optEndCode;
  std::optional<AccessiblePicture> m_optToldPicture;  // what a screen reader was last told
  int m_nDCs = 0;  // surfaces handed out by GetDC() and not yet released
  bool m_bInPaint = false;
  bool m_bValidated = false;  // in the paint message in progress
};

// --- The window's defaults ---------------------------------------------------

std::vector<MenuItem> CNativeWindow::OwnSystemMenuItems() const {
  return core::StandInSystemMenuItems();
}

void CNativeWindow::SystemMenuChanged(const CMenu&) {}

void CNativeWindow::DefaultSysCommand(unsigned, std::intptr_t) {}

void CNativeWindow::PictureChanged(unsigned) {}

void CNativeWindow::AnnouncePicture(const AccessiblePicture&) {}

int CNativeWindow::Dpi() const { return kDefaultDpi; }

// --- The application object ----------------------------------------------------

namespace {

CAppBase* g_pApp = nullptr;

std::map<int, std::string>& StringOverrides() {
  static std::map<int, std::string> overrides;
  return overrides;
}

}  // namespace

CAppBase::CAppBase() { g_pApp = this; }

CAppBase::~CAppBase() {
  if (g_pApp == this) g_pApp = nullptr;
}

CAppBase* CAppBase::Get() { return g_pApp; }

void CAppBase::OnCommand(int) {}

void CAppBase::OnHelp() { native::Beep(); }

IconHandle CAppBase::LoadIcon(int id) const { return native::LoadIcon(id); }

int RunApplication(int argc, char** argv) {
  CAppBase* app = CAppBase::Get();
  if (!app) {
    std::fputs("pelora: no application object\n", stderr);
    return 1;
  }
  return native::Run(argc, argv, [app] { return app->InitInstance(); });
}

std::string LoadResString(int id) {
  const auto& overrides = StringOverrides();
  if (auto it = overrides.find(id); it != overrides.end()) return it->second;
  return std::string(FindString(id, native::UserLanguage()));
}

int GetSystemMetric(int index) {
  switch (index) {
    case kMetricIconWidth:
    case kMetricIconHeight:
      return native::IconSide();
    default:
      return 0;
  }
}

// --- The dialog ------------------------------------------------------------------

CDialogBase::CDialogBase(int templateId) : m_nTemplateId(templateId) {}

CDialogBase::~CDialogBase() = default;

int CDialogBase::DoModal() {
  // A dialog runs once at a time. Asked again while it runs, it answers as
  // for any run that could not start, -1, rather than throwing or running
  // a second window over the same object: the program's code handles no
  // exceptions.
  if (m_pCore) return -1;
  const DialogTemplate* tpl = FindDialogTemplate(m_nTemplateId);
  if (!tpl) return -1;

  CDialogCore core(*this, *tpl);
  // An application window stands alone; any other dialog belongs to the
  // dialog it was opened from.
  CNativeWindow* owner = tpl->style & kDlgAppWindow ? nullptr : core.OuterWindow();
  // However the run ends, an exception from a handler included, the dialog
  // forgets the run: a later DoModal() runs again, and GetDC() outside a
  // run gives nullptr instead of the ended run's window.
  struct RunGuard {
    CDialogBase& dlg;
    CDialogCore& core;
    ~RunGuard() {
      core.Detach();
      dlg.m_pCore = nullptr;
    }
  } guard{*this, core};
  m_pCore = &core;
  const bool made = native::RunModal(*tpl, core, owner);
  if (!made) return -1;
  return core.EndCode().value_or(kIdCancel);
}

void CDialogBase::EndDialog(int code) {
  if (m_pCore) m_pCore->End(code);
}

CMenu* CDialogBase::GetSystemMenu(bool revert) {
  return m_pCore && m_pCore->Window() ? m_pCore->SystemMenu(revert) : nullptr;
}

void CDialogBase::SetIcon(IconHandle icon, bool big) {
  if (CNativeWindow* window = core::WindowOf(*this)) window->SetIcon(icon, big);
}

bool CDialogBase::IsIconic() const {
  const CNativeWindow* window = core::WindowOf(*this);
  return window && window->IsMinimized();
}

Rect CDialogBase::GetClientRect() const {
  const CNativeWindow* window = core::WindowOf(*this);
  if (!window) return {0, 0, 0, 0};
  const PixelSize size = window->ClientSize();
  return {0, 0, size.width, size.height};
}

int CDialogBase::GetDpi() const {
  const CNativeWindow* window = core::WindowOf(*this);
  return window ? window->Dpi() : kDefaultDpi;
}

CSurface* CDialogBase::GetDC() { return m_pCore ? m_pCore->AcquireDC() : nullptr; }

void CDialogBase::ReleaseDC(CSurface* dc) {
  if (m_pCore) m_pCore->ReleaseDC(dc);
}

void CDialogBase::NotifyPictureChanged() {
  if (m_pCore) m_pCore->PictureChanged();
}

bool CDialogBase::OnInitDialog() { return true; }

void CDialogBase::OnSysCommand(unsigned id, std::intptr_t param) {
  // Closing the window is the same as "Cancel"; any other command is the
  // platform's to handle.
  if ((id & kSysCommandMask) == kSysClose) {
    OnCommand(kIdCancel, kButtonClicked);
  } else if (CNativeWindow* window = core::WindowOf(*this)) {
    window->DefaultSysCommand(id, param);
  }
}

void CDialogBase::OnPaint() { Default(); }

IconHandle CDialogBase::OnQueryDragIcon() { return nullptr; }

void CDialogBase::OnCommand(int id, int code) {
  if (id == kIdOk && code == kButtonClicked) {
    OnOK();
  } else if (id == kIdCancel && code == kButtonClicked) {
    OnCancel();
  } else if (CAppBase* app = CAppBase::Get()) {
    app->OnCommand(id);  // not the dialog's: on to the application
  }
}

void CDialogBase::OnOK() { EndDialog(kIdOk); }

void CDialogBase::OnCancel() { EndDialog(kIdCancel); }

std::optional<AccessiblePicture> CDialogBase::OnGetAccessiblePicture() const { return std::nullopt; }

void CDialogBase::Default() {
  if (m_pCore) m_pCore->Default();
}

void CDialogBase::EraseIconBackground(CSurface* dc) {
  CNativeWindow* window = core::WindowOf(*this);
  if (window && dc == &window->Surface()) {
    window->EraseIconBackground();
    dc->MarkDrawn({0, 0, dc->Width(), dc->Height()});
  }
}

void CDialogBase::DrawIcon(CSurface* dc, int x, int y, IconHandle icon) {
  CNativeWindow* window = core::WindowOf(*this);
  if (window && icon && dc == &window->Surface()) {
    window->DrawIcon(x, y, icon);
    dc->MarkDrawn({x, y, x + native::IconSide(), y + native::IconSide()});
  }
}

CPaintContext::CPaintContext(CDialogBase* wnd) : m_pWnd(wnd), m_pSurface(nullptr) {
  if (CDialogCore* run = CDialogCore::Of(*wnd)) m_pSurface = run->BeginPaint();
}

CPaintContext::~CPaintContext() {
  if (CDialogCore* run = CDialogCore::Of(*m_pWnd)) run->EndPaint();
}

// --- The doors for backends and tests ------------------------------------------

namespace core {

CNativeWindow* WindowOf(const CDialogBase& dlg) {
  const CDialogCore* run = CDialogCore::Of(dlg);
  return run ? run->Window() : nullptr;
}

CWindowEvents* EventsOf(CDialogBase& dlg) {
  CDialogCore* run = CDialogCore::Of(dlg);
  return run && run->Window() ? run : nullptr;
}

CDialogBase* ActiveDialog() {
  CDialogCore* run = CDialogCore::Innermost();
  return run ? &run->Dialog() : nullptr;
}

CDialogBase& DialogOf(CModalEvents& events) {
  // Every CModalEvents is a run of the core's: DoModal() makes no other.
  return static_cast<CDialogCore&>(events).Dialog();
}

std::vector<MenuItem> StandInSystemMenuItems() { return {{kMenuString, kSysClose, PELORA_TEXT_CLOSE_MENU}}; }

void OverrideString(int id, std::optional<std::string> text) {
  if (text) {
    StringOverrides()[id] = std::move(*text);
  } else {
    StringOverrides().erase(id);
  }
}

void ClearStringOverrides() { StringOverrides().clear(); }

unsigned LanguageOfEnvironment(const std::function<const char*(const char* name)>& variable) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = variable(name);
    if (value && *value) return LanguageOfLocale(value);
  }
  // A list such as "ja:en"; the first entry decides.
  const char* list = variable("LANGUAGE");
  const std::string_view languages = list ? list : "";
  return LanguageOfLocale(languages.substr(0, languages.find(':')));
}

const char* LanguageTag(unsigned language) { return language == kLanguageJapanese ? "ja" : "en"; }

unsigned LanguageOfCaption(std::string_view caption) {
  for (const char c : caption) {
    if (static_cast<unsigned char>(c) >= 0x80) return kResourceLanguage;
  }
  return kLanguageEnglish;
}

CaptionSpeech SpeechOfCaption(std::string_view caption) {
  const int id = FindSpokenCaptionString(caption);
  if (!id) return {};
  const unsigned language = native::UserLanguage();
  const std::string text(FindString(id, language));
  // The string table has a Japanese entry only where the caption is to be
  // said otherwise; in English the words go beside the caption, which stays
  // the name that speech input finds the control by.
  if (language == kLanguageJapanese) return {text, {}};
  return {{}, text};
}

std::string IconName(int iconId) {
  const int id = FindIconNameString(iconId);
  return id ? LoadResString(id) : std::string();
}

}  // namespace core
