// The recording backend, for tests: the dialogs with no display.
//
// Does: windows, menus, icons and pixels in memory, sized from the
// templates with the stand-in base units; a script per modal run as the
// user; a record of what each window went through, for tests to read.
// Does not: draw controls or text, take real input, or time anything.
//
// This file holds the native services: start-up, icons, metrics, the
// beep, and the modal loop, in which a script stands in for the user.
#include <map>
#include <span>
#include <stdexcept>

#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "recorded_window.h"
#include "recorder.h"
#include "resources.h"

struct IconResource {
  int id;
  std::span<const std::byte> bytes;  // the .ico file
};

namespace native {

bool RunModal(const DialogTemplate& tpl, CModalEvents& events, CNativeWindow*) {
  const std::size_t run = g_recorder.BeginRun(tpl.id);
  CRecordedWindow window(tpl, events);
  // The run is logged as finished however it ends, a failed test's
  // exception included.
  struct RunGuard {
    std::size_t run;
    const CRecordedWindow& window;
    ~RunGuard() { g_recorder.FinishRun(run, window.EndCode()); }
  } guard{run, window};

  g_recorder.SetInitResult(run, events.OnInitDialog(window));
  // A dialog that ended in OnInitDialog() is never shown.
  if (!window.EndCode()) {
    if (recording::Script script = g_recorder.TakeScript(tpl.id)) script(core::DialogOf(events));
  }
  return true;
}

int Run(int, char**, const std::function<bool()>& start) {
  // There is no display to open and no event loop beyond the modal runs.
  start();
  return 0;
}

IconHandle LoadIcon(int id) {
  // Entries of a map keep their addresses, so a handle stays valid and the
  // same for every load of its icon.
  static std::map<int, IconResource> icons;
  if (auto it = icons.find(id); it != icons.end()) return &it->second;
  const std::span<const std::byte> bytes = FindIcon(id);
  if (bytes.empty()) return nullptr;
  return &icons.emplace(id, IconResource{id, bytes}).first->second;
}

int IconSide() { return recording::kIconSide; }

void Beep() { g_recorder.CountHelp(); }

unsigned UserLanguage() { return g_recorder.UserLanguage(); }

}  // namespace native
