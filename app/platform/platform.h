// The windowing platform as the dialog program sees it: exactly the
// operations the program needs, and nothing of any toolkit. The dialog core
// (dialog_core.cpp) implements it once over the native window of whichever
// backend is linked (native_window.h); backends keep their native objects
// private.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A 24-bit colour: red in the lowest byte, then green, then blue.
using ColorRef = std::uint32_t;

// An icon loaded once and valid for the whole run; owned by the backend.
using IconHandle = const struct IconResource*;

// Dialog end codes and command ids.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 0xE146;

// Notification code of a push button's click.
constexpr int kButtonClicked = 0;

// System commands; the low four bits are the platform's own and are masked
// off before a command is compared.
constexpr unsigned kSysCommandMask = 0xFFF0;
constexpr unsigned kSysClose = 0xF060;

// Flags of a menu item.
constexpr unsigned kMenuString = 0x0000;
constexpr unsigned kMenuSeparator = 0x0800;

// The resolution at a scale of 1: a window's dots per inch are
// kDefaultDpi times its scale factor.
constexpr int kDefaultDpi = 96;

// Indices for GetSystemMetric().
constexpr int kMetricIconWidth = 11;
constexpr int kMetricIconHeight = 12;

struct Rect {
  int left, top, right, bottom;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A picture the window draws itself, as a screen reader is told of it:
// what it shows, and where. The texts are UTF-8; the rectangle is in the
// client area's pixels, as GetClientRect() gives them.
struct AccessiblePicture {
  std::string name;
  std::string description;
  Rect rect;
};

// A surface over a window's client area, origin at its top left, row after
// row, one 32-bit word per pixel: 0xAARRGGBB, as in a 32-bit top-down bitmap
// on every platform. Pixels that were set have alpha 0xFF.
class CSurface {
 public:
  CSurface(std::uint32_t* bits, int width, int height, int stride)
      : m_pBits(bits), m_nWidth(width), m_nHeight(height), m_nStride(stride) {}

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }

  // The word a pixel set to that colour holds.
  static constexpr std::uint32_t Word(ColorRef color) {
    return 0xFF000000u | (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
  }

  // Clipped to the surface, like drawing outside a client area.
  void SetPixel(int x, int y, ColorRef color) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    m_pBits[Offset(x, y)] = Word(color);
    m_rcDrawn = {Min(m_rcDrawn.left, x), Min(m_rcDrawn.top, y), Max(m_rcDrawn.right, x + 1),
                 Max(m_rcDrawn.bottom, y + 1)};
  }

  // The word at (x, y); 0 outside the surface.
  std::uint32_t GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
    return m_pBits[Offset(x, y)];
  }

  // The first word of row y, for code that fills whole rows; the row holds
  // Width() words. y must lie within the surface. Such code says what it
  // wrote with MarkDrawn().
  std::uint32_t* Row(int y) const { return m_pBits + Offset(0, y); }

  // The bounds of what was drawn since the window last put the surface on
  // the screen: what ReleaseDC() outside a paint message presents. SetPixel
  // extends them; empty (right <= left) when nothing was drawn.
  Rect Drawn() const { return m_rcDrawn; }
  void MarkDrawn(const Rect& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    m_rcDrawn = {Max(Min(m_rcDrawn.left, r.left), 0), Max(Min(m_rcDrawn.top, r.top), 0),
                 Min(Max(m_rcDrawn.right, r.right), m_nWidth), Min(Max(m_rcDrawn.bottom, r.bottom), m_nHeight)};
  }
  // Called by the window as it presents.
  void ClearDrawn() { m_rcDrawn = kNothingDrawn; }

 private:
  // In a wide type: a surface can hold more than 2^31 words (32767 rows of
  // 65536), where y * m_nStride in int would wrap.
  std::ptrdiff_t Offset(int x, int y) const { return static_cast<std::ptrdiff_t>(y) * m_nStride + x; }
  static constexpr int Min(int a, int b) { return a < b ? a : b; }
  static constexpr int Max(int a, int b) { return a < b ? b : a; }
  static constexpr Rect kNothingDrawn = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};

  std::uint32_t* m_pBits;
  int m_nWidth;
  int m_nHeight;
  int m_nStride;  // in pixels
  Rect m_rcDrawn = kNothingDrawn;
};

struct MenuItem {
  unsigned flags;  // kMenuString or kMenuSeparator
  unsigned id;     // the system command the item sends
  std::string text;  // UTF-8; "&" marks the access key
};

// A window's system menu. It starts with the platform's own commands; items
// appended go at its end, and choosing a string item sends its id to the
// window's OnSysCommand.
class CMenu {
 public:
  // `changed` runs after every change, for the window that shows the menu.
  explicit CMenu(std::vector<MenuItem> platformItems, std::function<void(const CMenu&)> changed = {})
      : m_items(std::move(platformItems)), m_fnChanged(std::move(changed)) {}

  void AppendMenu(unsigned flags, unsigned id, const std::string& text) {
    m_items.push_back({flags, id, flags & kMenuSeparator ? std::string() : text});
    if (m_fnChanged) m_fnChanged(*this);
  }
  const std::vector<MenuItem>& Items() const { return m_items; }

 private:
  std::vector<MenuItem> m_items;
  std::function<void(const CMenu&)> m_fnChanged;
};

class CDialogBase;
class CDialogCore;

// The application object: one per process, constructed statically before
// the toolkit starts. The backend's RunApplication() calls InitInstance().
class CAppBase {
 public:
  CAppBase();
  virtual ~CAppBase();
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  static CAppBase* Get();

  // The start-up hook. Returning false ends the program.
  virtual bool InitInstance() = 0;

  // Commands that no window handled, such as kIdHelp from F1.
  virtual void OnCommand(int id);

  // The platform's help handler. No help content exists.
  void OnHelp();

  void SetMainWindow(CDialogBase* dlg) { m_pMainWnd = dlg; }
  CDialogBase* GetMainWindow() const { return m_pMainWnd; }

  // The icon with that resource number, loaded once; nullptr if missing.
  IconHandle LoadIcon(int id) const;

 private:
  CDialogBase* m_pMainWnd = nullptr;
};

// Starts the toolkit, runs the application object's start-up hook and
// returns the process's exit status. The command line is not used. Where
// the toolkit cannot start (no display) it says why in one line and
// returns 1.
int RunApplication(int argc, char** argv);

// The string with that resource number; empty when there is none.
std::string LoadResString(int id);

// kMetricIconWidth, kMetricIconHeight: in pixels.
int GetSystemMetric(int index);

// A modal dialog built from a numbered template. The window exists only
// while DoModal() runs; the handlers below are called from inside it.
class CDialogBase {
 public:
  explicit CDialogBase(int templateId);
  virtual ~CDialogBase();
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;

  int TemplateId() const { return m_nTemplateId; }

  // Builds the window from the template, runs it until EndDialog() and
  // returns the end code; kIdCancel if the platform closed the window
  // without EndDialog(). -1, with nothing run, when the template does not
  // exist, the window cannot be made, or the dialog is already running.
  int DoModal();
  void EndDialog(int code);

  // Window operations; valid while the window exists.
  CMenu* GetSystemMenu(bool revert);  // nullptr when the window has none
  void SetIcon(IconHandle icon, bool big);
  bool IsIconic() const;
  Rect GetClientRect() const;  // left = top = 0, in the surface's pixels
  // The window's resolution: kDefaultDpi at a scale of 1, 192 at 2.
  int GetDpi() const;
  // A surface for the whole client area, usable outside a paint message
  // too. Outside a paint message, what was drawn reaches the screen in one
  // step by ReleaseDC(); inside one, when the message ends. nullptr when
  // the window does not exist.
  CSurface* GetDC();
  void ReleaseDC(CSurface* dc);

  // Tells a screen reader that what OnGetAccessiblePicture() says has
  // changed: one event for each of its texts that differs from what it
  // said when it was last told, none when neither does. Call it once the
  // new picture is on the screen, so that what is heard matches what is seen.
  void NotifyPictureChanged();

 protected:
  // Message handlers, called by the backend. The base versions are the
  // platform's ordinary dialog behaviour.
  virtual bool OnInitDialog();  // true: focus goes to the first tab stop
  virtual void OnSysCommand(unsigned id, std::intptr_t param);
  virtual void OnPaint();
  virtual IconHandle OnQueryDragIcon();
  virtual void OnCommand(int id, int code);
  virtual void OnOK();
  virtual void OnCancel();
  // The picture the window draws, for a screen reader, asked for whenever
  // one wants it; std::nullopt (the base) for a window that draws none.
  virtual std::optional<AccessiblePicture> OnGetAccessiblePicture() const;

  // The platform's handling of the message in progress: for a paint message
  // it validates the window and erases its background; for others it does
  // nothing visible.
  void Default();

  // WM_ICONERASEBKGND: erases the background of the minimised window's icon.
  void EraseIconBackground(CSurface* dc);
  void DrawIcon(CSurface* dc, int x, int y, IconHandle icon);

 private:
  friend class CDialogCore;  // the run, the window and the handlers' caller

  const int m_nTemplateId;
  CDialogCore* m_pCore = nullptr;  // while DoModal() runs
};

// Begins painting when made, ends it when destroyed: validates the window
// in a paint message without erasing it; outside one, what was drawn
// reaches the screen when it ends.
class CPaintContext {
 public:
  explicit CPaintContext(CDialogBase* wnd);
  ~CPaintContext();
  CPaintContext(const CPaintContext&) = delete;
  CPaintContext& operator=(const CPaintContext&) = delete;

  CSurface* Surface() const { return m_pSurface; }

 private:
  CDialogBase* m_pWnd;
  CSurface* m_pSurface;
};
