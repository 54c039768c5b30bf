// The recording backend of the platform layer, as tests see it. Windows,
// menus, icons and pixels live in memory, and a script stands in for the
// user of each modal dialog, so the dialog program runs with no display.
//
// A window's client area starts at its template's size converted with the
// platform layer's stand-in base units of the dialog font (kDialogBaseUnitX
// and kDialogBaseUnitY, native_window.h): a dialog unit 7 / 4 pixels across
// and 13 / 8 down. Misuse (driving a dialog whose window does not exist or
// has ended, Reset() inside a run) throws std::logic_error, which fails the
// test that did it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace recording {


// The side of every icon, and the colour DrawIcon() fills the icon's square
// with: red 0, which no picture of the frame buffer shows.
constexpr int kIconSide = 32;
constexpr ColorRef kIconMarker = 0x00FF00;

// Stands in for the user of one modal run; called once OnInitDialog() has run.
using Script = std::function<void(CDialogBase& dlg)>;

// Queues a script for a later DoModal() of a dialog of that template; each
// run takes the oldest script queued for its template. A run with no script,
// and a run whose script returns before EndDialog() was called, ends there:
// DoModal() returns kIdCancel and the run's endCode stays empty.
void OnModal(int templateId, Script script);

// Scripts queued and not yet taken by a run.
int PendingScripts();

struct ModalRun {
  int templateId;
  int depth;                   // runs in progress when this one began
  bool initResult = false;     // what OnInitDialog() returned
  std::optional<int> endCode;  // given to EndDialog(); set when the run finishes
  bool finished = false;       // DoModal() has returned
};

// Every modal run since Reset(), in the order they began. A DoModal() that
// could not start (no such template) makes no run.
const std::vector<ModalRun>& Runs();

// The user's actions. The dialog's window must exist and must not have
// ended: a dialog gets no messages after EndDialog().
void Click(CDialogBase& dlg, int id);  // a push button of the template
void SysCommand(CDialogBase& dlg, unsigned id, std::intptr_t param = 0);
void ChooseSystemMenuItem(CDialogBase& dlg, std::size_t index);  // a string item
void PressF1(CDialogBase& dlg);  // the kIdHelp command
// A paint message; when the handler returns, the surface reaches the screen.
// The platform's background, which Default() and EraseIconBackground()
// give the surface, is 0.
void Paint(CDialogBase& dlg);
// WM_QUERYDRAGICON: the icon the handler gives.
IconHandle QueryDragIcon(CDialogBase& dlg);
// The surface and the screen start blank at the new size. Neither a resize
// nor a change of the iconic state sends a paint message of its own.
void Resize(CDialogBase& dlg, int width, int height);
void SetIconic(CDialogBase& dlg, bool iconic);
// Overwrites the whole screen of the window with that word, leaving the
// surface as it is, for tests of what a presentation puts on the screen.
void PaintScreen(CDialogBase& dlg, std::uint32_t word);
// The window's resolution from now on; kDefaultDpi at first.
void SetDpi(CDialogBase& dlg, int dpi);

struct IconSet {
  IconHandle icon;
  bool big;
};

struct IconDraw {
  int x, y;
  IconHandle icon;
};

// A change of the picture's texts that a screen reader was told of.
struct PictureChange {
  unsigned changes;   // CNativeWindow::kPictureName, kPictureDescription bits
  int presentations;  // times the surface had reached the screen by then
};

// A notice of the picture's new contents, as a screen reader was to say it.
struct PictureAnnouncement {
  std::string name;
  std::string description;
  int presentations;  // times the surface had reached the screen by then
};

// What a window went through since it was made. Record() and Screen() need
// the window, and what they return lives as long as it: until DoModal() returns.
struct WindowRecord {
  std::vector<IconSet> icons;       // SetIcon() calls, in order
  std::vector<IconDraw> iconDraws;  // DrawIcon() calls, in order
  int presentations = 0;            // times the surface reached the screen
  std::vector<Rect> presented;      // what each of them put there (empty: nothing)
  int erases = 0;                   // erases by Default() in a paint message
  int iconErases = 0;               // EraseIconBackground() calls
  std::vector<unsigned> defaultSysCommands;  // left to the platform by the base OnSysCommand
  std::vector<PictureChange> pictureChanges;  // in order
  std::vector<PictureAnnouncement> announcements;  // in order
};
const WindowRecord& Record(CDialogBase& dlg);

// What the screen shows of the client area: the surface as it was at the
// last presentation, row after row, each pixel 0xAARRGGBB on every platform,
// 0 where nothing is drawn.
const std::vector<std::uint32_t>& Screen(CDialogBase& dlg);

// The picture as a screen reader would find it now; std::nullopt for a
// window that draws none.
std::optional<AccessiblePicture> Picture(CDialogBase& dlg);

// Windows made and not yet destroyed: one for each modal run in progress.
int OpenWindows();

// The items every system menu starts with.
std::vector<MenuItem> PlatformMenuItems();

// LoadResString(id) returns text instead of the resource until Reset().
void OverrideString(int id, std::string text);

// The user's language from now on (native::UserLanguage()); the
// resources' own, Japanese, until Reset().
void SetUserLanguage(unsigned language);

// How often CAppBase::OnHelp() ran.
int HelpRequests();

// Forgets scripts, runs, string overrides, the user's language and help requests. Loaded icons
// stay: their handles are valid for the whole process.
void Reset();

}  // namespace recording
