// What a backend implements: a native window for the dialog core, and the
// few application-wide services behind CAppBase. The dialog core (the rules
// every platform shares: the modal run and its end code, the system-menu
// model, strings, metrics, when drawn pixels reach the screen) is written
// once against this header; a backend translates its native messages into
// CWindowEvents calls and carries out the CNativeWindow operations, and
// needs to know nothing else of the program.
//
// Everything here runs on the one UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform.h"
#include "resources.h"

// A client area's size in pixels.
struct PixelSize {
  int width, height;
};

// The dialog core's side of one window: what the backend calls when the
// user or the platform does something. The calls may run the dialog's
// handlers, which may open nested modal dialogs or end this one.
class CWindowEvents {
 public:
  // A command: a push button's click (its id, kButtonClicked), Enter (the
  // default button's id), Esc (kIdCancel), F1 (kIdHelp, code 0).
  virtual void OnCommand(int id, int code) = 0;
  // A system command: a system-menu item's id, the close box as kSysClose.
  // Ids are passed as the platform gives them; the core masks them.
  virtual void OnSysCommand(unsigned id, std::intptr_t param) = 0;
  // A paint message: the window's contents need drawing. The handler draws
  // into the window's surface; when this returns, the backend puts the
  // surface on the screen (the core never presents inside a paint message).
  virtual void OnPaint() = 0;
  // The icon to show while the minimised window is dragged; may be nullptr.
  virtual IconHandle OnQueryDragIcon() = 0;
  // The system menu as the program has made it, or nullptr for a window
  // without one; valid until the next call into the core.
  virtual const CMenu* SystemMenu() const = 0;
  // The picture the dialog draws, as a screen reader is to hear of it now;
  // std::nullopt for a dialog that draws none. Asked for whenever the
  // platform's accessibility layer wants it; runs no handler that changes
  // anything.
  virtual std::optional<AccessiblePicture> Picture() const = 0;

 protected:
  ~CWindowEvents() = default;
};

// One dialog's native window, made by native::RunModal() and valid until it
// returns.
class CNativeWindow {
 public:
  virtual ~CNativeWindow() = default;

  // Ends the modal loop with the dialog's end code: RunModal() returns once
  // the current message is handled. Called from inside the loop, or from
  // within OnInitDialog(), in which case the window is never shown.
  virtual void EndModal(int code) = 0;

  // The client area's size in the pixels the surface has: device pixels,
  // on a platform that scales windows.
  virtual PixelSize ClientSize() const = 0;
  // Device pixels per inch: kDefaultDpi times the window's scale factor.
  virtual int Dpi() const;
  virtual bool IsMinimized() const = 0;
  virtual void SetIcon(IconHandle icon, bool big) = 0;

  // The items the platform's system menu holds before the program adds any:
  // the window's real system menu where the platform has one, else the
  // core's stand-in (a Close item).
  virtual std::vector<MenuItem> OwnSystemMenuItems() const;
  // Called after every change of the system menu (items appended, the menu
  // reverted), so that a platform that draws the menu itself can follow it.
  // A backend that shows SystemMenu() when the menu opens needs nothing here.
  virtual void SystemMenuChanged(const CMenu& menu);

  // The platform's own handling of a system command that reached the base
  // OnSysCommand (moving, sizing, the keyboard's way into the menu): asked
  // for from inside the OnSysCommand call of that command. A platform with
  // no such commands of its own needs nothing here.
  virtual void DefaultSysCommand(unsigned id, std::intptr_t param);

  // The drawing surface: one 32-bit word per pixel of the client area. It
  // keeps its pixels between calls and is made anew only when the client
  // size changes, blank or keeping the old pixels where the two sizes
  // overlap, as the platform's windows do; a CSurface handed out stays
  // valid until then. Its memory may outlast a size: a backend keeps what
  // it has while the window shrinks and grows within it, up to
  // kSurfaceSlack times what the size needs.
  virtual CSurface& Surface() = 0;
  // Puts the surface's pixels within `area` on the screen now, outside a
  // paint message, and nothing else of the window; an empty area puts
  // nothing. (A paint message presents its update region instead.)
  virtual void Present(const Rect& area) = 0;
  // A paint message's default processing: the surface erased to show the
  // window's background.
  virtual void EraseBackground() = 0;
  // WM_ICONERASEBKGND: the surface erased for the minimised window's icon.
  virtual void EraseIconBackground() = 0;
  // Draws the icon into the surface with its top left at (x, y), at the
  // size the icon metrics give.
  virtual void DrawIcon(int x, int y, IconHandle icon) = 0;

  // What CWindowEvents::Picture() says has changed since a screen reader
  // was last told: its name, its description, or both (kPicture... bits).
  // The new picture is on the screen already. The backend raises its
  // platform's change events for the picture; one without a screen reader
  // needs nothing here.
  enum PictureChange : unsigned { kPictureName = 1u << 0, kPictureDescription = 1u << 1 };
  virtual void PictureChanged(unsigned changes);

  // The picture now shows something else, which a screen reader is to say
  // at once, without the user's asking and wherever the focus is: as a
  // notice, its new name and then its description. Called once for each
  // such change, right after PictureChanged() for it; a new size alone is
  // no such change. A backend without a screen reader needs nothing here.
  virtual void AnnouncePicture(const AccessiblePicture& picture);
};

// The dialog core's side of a modal run, with the window's first event.
class CModalEvents : public CWindowEvents {
 public:
  // The window exists, hidden, with its controls. Runs the dialog's
  // initialisation; true: the focus goes to the first tab stop. The window
  // may have been ended in here (EndModal()): then it is not shown.
  virtual bool OnInitDialog(CNativeWindow& window) = 0;

 protected:
  ~CModalEvents() = default;
};

// The memory of a backend's drawing surface is never more than
// kSurfaceSlack times what the client size needs. SurfaceCapacity() is the
// width and height in pixels that a surface of fixed rows (a bitmap) is to
// have for a client area of `size` when it has `held` now (0 x 0: none
// yet): what it holds stays while the size fits within it and needs at
// least 1 / kSurfaceSlack of it, so the small shrinks and grows of a drag
// allocate nothing, and below that it is given back. A size past what it
// holds gets room for both extents while that keeps within the bound, else
// just its own; at least 1 x 1.
inline constexpr int kSurfaceSlack = 2;
PixelSize SurfaceCapacity(PixelSize held, PixelSize size);

// The largest surface the program makes, in device pixels. A side ends at
// 32,767, where X11's coordinates and Win32's window extents end; the area
// at 2^27 pixels (four 7680 x 4320 screens, 512 MiB of words), so that with
// kSurfaceSlack a surface never holds more than 1 GiB. A client area past
// it gets the surface SurfaceBound() gives, at its top left, and the rest
// of it shows the background. The scales the program starts with are kept
// well within it (kMaxScale).
inline constexpr int kMaxSurfaceSide = 32767;
inline constexpr std::int64_t kMaxSurfaceArea = std::int64_t{1} << 27;
// `size` within those bounds: each side at most kMaxSurfaceSide, and the
// height cut so that the area is at most kMaxSurfaceArea; negative sides 0.
PixelSize SurfaceBound(PixelSize size);

// The range of scales (device pixels per logical pixel, the resolution over
// kDefaultDpi) the program starts at, whatever setting asks for the scale.
// At half size the 9-point dialog font is 6 pixels high, about the least
// that can be read; at eight times the dialog is 4,568 x 3,552 pixels, 16M
// of them, larger than all but the largest screens and an eighth of
// kMaxSurfaceArea, so that a window grown to such a screen still fits.
inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 8.0;

// For backends that lay dialogs out themselves.
// Dialog units to pixels, rounding as the dialog manager does: a horizontal
// unit is baseX / 4 pixels, a vertical unit baseY / 8.
Rect DialogUnitsToPixels(int x, int y, int cx, int cy, int baseX, int baseY);

// The horizontal base unit from the width in pixels of the 52 letters
// A-Z and a-z set in the dialog font: their average, rounded.
int AverageCharWidth(int widthOf52Letters);

namespace native {

// Makes the window for `tpl`, owned by `owner` (the dialog it was opened
// from; nullptr for an application window), calls events.OnInitDialog(),
// shows the window and runs the platform's modal loop until EndModal();
// then destroys the window and returns. Returns false, having called
// nothing, if the window cannot be made.
bool RunModal(const DialogTemplate& tpl, CModalEvents& events, CNativeWindow* owner);

// Starts the toolkit and calls `start`, the application's start-up hook;
// if it returns true, runs the toolkit's event loop until the program
// quits. Returns the process's exit status; where the toolkit cannot start
// (no display), says why in one line and returns 1 without calling `start`.
int Run(int argc, char** argv, const std::function<bool()>& start);

// The icon resource with that number, loaded on first use and kept for the
// whole run; nullptr when there is none.
IconHandle LoadIcon(int id);

// The side in pixels of a large icon (the icon metrics).
int IconSide();

// The platform's acknowledgement of a key that does nothing, such as F1
// where no help exists.
void Beep();

// The language the user reads and hears the program's own texts in, as a
// language of the string table (kLanguageJapanese, kLanguageEnglish).
unsigned UserLanguage();

}  // namespace native
