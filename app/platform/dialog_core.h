// The dialog core's doors for backends and tests: the window a running
// dialog has, the core's side of it, and the string table's test override.
// The dialog program itself uses platform.h only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// The language of a user of a POSIX system: the language the screen
// reader's voice speaks, which Orca takes from the locale as Python's
// locale.getdefaultlocale() finds it: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty, else the first language LANGUAGE lists.
// (Orca's own words follow gettext's LANGUAGE, LC_ALL, LC_MESSAGES, LANG
// instead; its voice is what must be able to read the program's texts.)
// `variable` looks an environment variable up: nullptr when it is unset.
unsigned LanguageOfEnvironment(const std::function<const char*(const char* name)>& variable);

// A language of the string table as a BCP 47 tag, for the accessibility
// layers that mark a text's language: "ja" or "en".
const char* LanguageTag(unsigned language);

// The language a caption is written in: the resources' (Japanese), unless
// it is written in ASCII letters alone ("OK", "Render", "Pelora"), which
// read the same in English.
unsigned LanguageOfCaption(std::string_view caption);

// What a screen reader is to say of a caption (a control's or a window's
// text, a window-menu item's, "&" and all), in the user's language.
struct CaptionSpeech {
  std::string name;         // in place of the caption as shown; empty: the caption's own
  std::string description;  // beside the name; empty: none
};
CaptionSpeech SpeechOfCaption(std::string_view caption);

// What a screen reader calls the icon with that number, in the user's
// language; empty when it has no name.
std::string IconName(int iconId);

}  // namespace core
