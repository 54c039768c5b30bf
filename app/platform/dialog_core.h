// The dialog core's doors for backends and tests: the window a running
// dialog has, the core's side of it, and the string table's test override.
// The dialog program itself uses platform.h only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native_window.h"
#include "platform.h"

namespace core {

// The native window of a dialog whose DoModal() is running, and the core's
// side of it, to which a test's driver sends the user's input; nullptr
// outside DoModal().
CNativeWindow* WindowOf(const CDialogBase& dlg);
CWindowEvents* EventsOf(CDialogBase& dlg);

// The innermost dialog whose DoModal() is running; nullptr when none is.
CDialogBase* ActiveDialog();

// The dialog whose run `events` are, for a test backend that hands the
// dialog to the script standing in for its user.
CDialogBase& DialogOf(CModalEvents& events);

// The system menu's own items where the platform has no system menu of its
// own: the Close command.
std::vector<MenuItem> StandInSystemMenuItems();

// LoadResString(id) returns `text` instead of the resource, or the resource
// again when `text` is empty (std::nullopt). For tests of what the program
// does with other strings.
void OverrideString(int id, std::optional<std::string> text);
void ClearStringOverrides();

// The language of a user of a POSIX system, from the locale variables that
// name the language of messages (each nullptr when unset): the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty decides.
unsigned LanguageOfLocaleVariables(const char* lcAll, const char* lcMessages, const char* lang);

// What a screen reader calls the icon with that number, in the user's
// language; empty when it has no name.
std::string IconName(int iconId);

}  // namespace core
