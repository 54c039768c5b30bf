// The user's side of the recording backend: the messages a script sends to
// a dialog, and what it reads back of the window.
#include <algorithm>
#include <stdexcept>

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
  const auto& controls = LiveWindow(dlg).Template().controls;
  const auto isButton = [id](const ControlTemplate& ctl) { return IsPushButton(ctl) && ctl.id == id; };
  if (std::none_of(controls.begin(), controls.end(), isButton)) {
    throw std::logic_error("recording: the dialog has no such push button");
  }
  DialogAccess::Command(dlg, id, kButtonClicked);
}

void SysCommand(CDialogBase& dlg, unsigned id, long param) {
  LiveWindow(dlg);
  DialogAccess::SysCommand(dlg, id, param);
}

void ChooseSystemMenuItem(CDialogBase& dlg, std::size_t index) {
  const CMenu* menu = LiveWindow(dlg).SystemMenu();
  if (!menu || index >= menu->Items().size() || menu->Items()[index].flags & kMenuSeparator) {
    throw std::logic_error("recording: no such string item in the system menu");
  }
  DialogAccess::SysCommand(dlg, menu->Items()[index].id, 0);
}

void PressF1(CDialogBase& dlg) {
  LiveWindow(dlg);
  DialogAccess::Command(dlg, kIdHelp, 0);
}

void Paint(CDialogBase& dlg) {
  CRecordedWindow& wnd = LiveWindow(dlg);
  wnd.BeginPaintMessage();
  DialogAccess::Paint(dlg);
  // The handler may have ended the dialog, but its window lives until the run ends.
  wnd.EndPaintMessage();
}

void Resize(CDialogBase& dlg, int width, int height) { LiveWindow(dlg).Resize(width, height); }

void SetIconic(CDialogBase& dlg, bool iconic) { LiveWindow(dlg).SetIconic(iconic); }

const WindowRecord& Record(CDialogBase& dlg) { return WindowOf(dlg).Record(); }

const std::vector<std::uint32_t>& Screen(CDialogBase& dlg) { return WindowOf(dlg).Screen(); }

}  // namespace recording
