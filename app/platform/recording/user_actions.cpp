// The user's side of the recording backend: the messages a script sends to
// a dialog, and what it reads back of the window.
#include <algorithm>
#include <stdexcept>

#include "platform/dialog_core.h"
#include "recorded_window.h"

namespace {

// A dialog's window that still takes messages.
CRecordedWindow& LiveWindow(CDialogBase& dlg) {
  CRecordedWindow& wnd = WindowOf(dlg);
  if (wnd.EndCode()) throw std::logic_error("recording: message to a dialog that has ended");
  return wnd;
}

bool IsPushButton(const ControlTemplate& ctl) {
  return ctl.kind == ControlKind::DefPushButton || ctl.kind == ControlKind::PushButton;
}

}  // namespace

namespace recording {

void Click(CDialogBase& dlg, int id) {
  CRecordedWindow& wnd = LiveWindow(dlg);
  const auto& controls = wnd.Template().controls;
  const auto isButton = [id](const ControlTemplate& ctl) { return IsPushButton(ctl) && ctl.id == id; };
  if (std::none_of(controls.begin(), controls.end(), isButton)) {
    throw std::logic_error("recording: the dialog has no such push button");
  }
  wnd.Events().OnCommand(id, kButtonClicked);
}

void SysCommand(CDialogBase& dlg, unsigned id, std::intptr_t param) {
  LiveWindow(dlg).Events().OnSysCommand(id, param);
}

void ChooseSystemMenuItem(CDialogBase& dlg, std::size_t index) {
  CWindowEvents& events = LiveWindow(dlg).Events();
  const CMenu* menu = events.SystemMenu();
  if (!menu || index >= menu->Items().size() || menu->Items()[index].flags & kMenuSeparator) {
    throw std::logic_error("recording: no such string item in the system menu");
  }
  events.OnSysCommand(menu->Items()[index].id, 0);
}

void PressF1(CDialogBase& dlg) { LiveWindow(dlg).Events().OnCommand(kIdHelp, 0); }

void Paint(CDialogBase& dlg) {
  CRecordedWindow& wnd = LiveWindow(dlg);
  wnd.Events().OnPaint();
  // The message ends: what it drew reaches the screen. The handler may have
  // ended the dialog, but its window lives until the run ends.
  wnd.PresentPaint();
}

IconHandle QueryDragIcon(CDialogBase& dlg) { return LiveWindow(dlg).Events().OnQueryDragIcon(); }

void Resize(CDialogBase& dlg, int width, int height) { LiveWindow(dlg).Resize(width, height); }

void PaintScreen(CDialogBase& dlg, std::uint32_t word) { LiveWindow(dlg).PaintScreen(word); }

void SetIconic(CDialogBase& dlg, bool iconic) { LiveWindow(dlg).SetIconic(iconic); }

void SetDpi(CDialogBase& dlg, int dpi) { LiveWindow(dlg).SetDpi(dpi); }

const WindowRecord& Record(CDialogBase& dlg) { return WindowOf(dlg).Record(); }

const std::vector<std::uint32_t>& Screen(CDialogBase& dlg) { return WindowOf(dlg).Screen(); }

std::optional<AccessiblePicture> Picture(CDialogBase& dlg) { return WindowOf(dlg).Events().Picture(); }

std::vector<MenuItem> PlatformMenuItems() { return core::StandInSystemMenuItems(); }

int OpenWindows() { return CRecordedWindow::Open(); }

void OverrideString(int id, std::string text) { core::OverrideString(id, std::move(text)); }

}  // namespace recording
