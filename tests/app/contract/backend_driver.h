// The user's side of one backend, for the contract tests that every backend
// passes: each backend's test program defines Driver(). Calls that name a
// dialog act on its window, which must exist (its DoModal() is running), and
// return once the platform has handled what they did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

class CBackendDriver {
 public:
  using Script = std::function<void(CDialogBase& dlg)>;

  // Runs dlg modally; `script` stands in for its user, from inside the modal
  // loop once the window is shown. Returns what DoModal() returned.
  virtual int Run(CDialogBase& dlg, Script script) = 0;
  // The next modal run of that template, opened from inside the script of
  // the next Run(), is driven by `script`. Queue before that Run().
  virtual void WhenModal(int templateId, Script script) = 0;

  enum class Key { kEnter, kEscape };
  virtual void Press(CDialogBase& dlg, Key key) = 0;
  // A click on the push button with that id.
  virtual void Click(CDialogBase& dlg, int id) = 0;
  virtual void CloseBox(CDialogBase& dlg) = 0;

  // The system menu's items as the platform shows them, separators as "-";
  // and choosing the item with that text.
  virtual std::vector<std::string> MenuTexts(CDialogBase& dlg) = 0;
  virtual void ChooseMenuItem(CDialogBase& dlg, const std::string& text) = 0;
  // A system command as the platform delivers it (WM_SYSCOMMAND), id as is.
  virtual void SendSysCommand(CDialogBase& dlg, unsigned id) = 0;

  // A new client size, in the surface's pixels; the window is not painted.
  virtual void Resize(CDialogBase& dlg, int width, int height) = 0;
  // A paint message for the whole window, handled.
  virtual void Paint(CDialogBase& dlg) = 0;
  // Minimises the window and sends it a paint message; false, with nothing
  // done, where the platform paints no minimised window.
  virtual bool PaintMinimized(CDialogBase& dlg) = 0;

  // Paints the client area on the screen in that colour (0xRRGGBB) behind
  // the program's back, as a window passing over it might leave it: the
  // window is told nothing and its surface keeps its pixels. What the
  // program presents afterwards shows where it put pixels on the screen.
  virtual void PaintScreen(CDialogBase& dlg, std::uint32_t rgb) = 0;

  // What the screen shows of the client area now, 0xRRGGBB a pixel, row
  // after row, without handling any further message.
  virtual std::vector<std::uint32_t> Screen(CDialogBase& dlg) = 0;

  // The window's picture as the platform's accessibility layer gives it to
  // a screen reader, its rectangle turned back into client pixels;
  // std::nullopt where it gives none.
  virtual std::optional<AccessiblePicture> Picture(CDialogBase& dlg) = 0;
  // The change events it raised for the picture since the last call, in
  // order: "name", "description".
  virtual std::vector<std::string> PictureEvents(CDialogBase& dlg) = 0;

  // How many dialog windows the platform holds now, shown or hidden; no
  // dialog needs to be running.
  virtual int OpenWindows() = 0;

 protected:
  ~CBackendDriver() = default;
};

CBackendDriver& Driver();
