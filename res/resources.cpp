/*
 * Holds the program's dialogs, strings, icon names and version data as constant tables, and
 * answers lookups in them by identifier, language or caption. A caller turns a locale name into a
 * language once with LanguageOfLocale() and passes that to FindString(). Icons and captions take
 * two steps: one lookup gives a string identifier, and FindString() then gives the text in the
 * listener's language. A failed lookup is reported by a null pointer, an empty view or span, or 0.
 * The tables are constant, so no call depends on an earlier one.
 */
#include "resources.h"

#include <array>

#include "icon_data.h"
#include "resource.h"
#include "resource_texts.h"
#include "version.h"

namespace {

// MS P Gothic; the face name is spelled with full-width letters.
constexpr std::string_view kDialogFont = "ＭＳ Ｐゴシック";
constexpr int kDialogFontPoints = 9;

// Identifiers 1 and 2 are Windows' IDOK and IDCANCEL. The buttons stack with gaps of 7 units: the
// first ends at 7 + 14 = 21, so the second starts at 28, ends at 42, and the third starts at 49.
constexpr ControlTemplate kRenderControls[] = {
    {ControlKind::DefPushButton, 1, "OK", 0, 7, 7, 50, 14, kCtlTabStop},
    {ControlKind::PushButton, 2, PELORA_TEXT_CANCEL, 0, 7, 28, 50, 14, kCtlTabStop},
    {ControlKind::PushButton, IDC_RENDER, "Render", 0, 7, 49, 51, 28, kCtlTabStop},
};

// The icon and the texts share the identifier -1, so they can't be told apart by it; only the
// button has one of its own.
constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Icon, -1, "", IDR_APPICON, 11, 17, 20, 20, 0},
    {ControlKind::Text, -1, "Pelora Version " PELORA_VERSION_SHORT, 0, 40, 10, 119, 8, kCtlNoPrefix},
    {ControlKind::Text, -1, PELORA_TEXT_LEGAL_COPYRIGHT, 0, 40, 25, 119, 8, 0},
    {ControlKind::DefPushButton, 1, "OK", 0, 178, 7, 50, 14, kCtlTabStop},
};

constexpr DialogTemplate kRenderDialog = {
    IDD_RENDER_DIALOG,
    "Pelora",
    0, 0, 326, 273,
    kDlgPopup | kDlgVisible | kDlgCaption | kDlgSysMenu | kDlgSizeBorder | kDlgAppWindow,
    kDialogFont,
    kDialogFontPoints,
    kRenderControls,
};

constexpr DialogTemplate kAboutBox = {
    IDD_ABOUTBOX,
    PELORA_TEXT_ABOUT_TITLE,
    0, 0, 235, 55,
    kDlgPopup | kDlgModalFrame | kDlgCaption | kDlgSysMenu,
    kDialogFont,
    kDialogFontPoints,
    kAboutControls,
};

// A new dialog must be added here to be found. The count must match the entries: a spare slot
// would be a null pointer, which FindDialogTemplate() dereferences.
constexpr std::array<const DialogTemplate*, 2> kDialogs = {&kRenderDialog, &kAboutBox};

struct StringEntry {
  int id;
  unsigned language;
  std::string_view text;
};

// Each pair of identifier and language appears once; of two alike, only the first would be found.
// Some pairs are absent on purpose: IDS_ABOUTBOX has no English entry because its caption is the
// same in every language.
constexpr StringEntry kStrings[] = {
    {IDS_ABOUTBOX, kLanguageJapanese, PELORA_TEXT_ABOUT_MENU},
    {IDS_PICTURE_PATTERN, kLanguageJapanese, PELORA_TEXT_PICTURE_PATTERN_JA},
    {IDS_PICTURE_SCENE, kLanguageJapanese, PELORA_TEXT_PICTURE_SCENE_JA},
    {IDS_PICTURE_PATTERN_DESCRIPTION, kLanguageJapanese, PELORA_TEXT_PICTURE_PATTERN_DESCRIPTION_JA},
    {IDS_PICTURE_SCENE_DESCRIPTION, kLanguageJapanese, PELORA_TEXT_PICTURE_SCENE_DESCRIPTION_JA},
    {IDS_PICTURE_SIZE, kLanguageJapanese, PELORA_TEXT_PICTURE_SIZE_JA},
    {IDS_APPICON_NAME, kLanguageJapanese, PELORA_TEXT_APPICON_NAME_JA},
    {IDS_SPOKEN_ABOUT_MENU, kLanguageJapanese, PELORA_TEXT_SPOKEN_ABOUT_MENU_JA},
    {IDS_SPOKEN_ABOUT_TITLE, kLanguageJapanese, PELORA_TEXT_SPOKEN_ABOUT_TITLE_JA},
    {IDS_PICTURE_PATTERN, kLanguageEnglish, PELORA_TEXT_PICTURE_PATTERN_EN},
    {IDS_PICTURE_SCENE, kLanguageEnglish, PELORA_TEXT_PICTURE_SCENE_EN},
    {IDS_PICTURE_PATTERN_DESCRIPTION, kLanguageEnglish, PELORA_TEXT_PICTURE_PATTERN_DESCRIPTION_EN},
    {IDS_PICTURE_SCENE_DESCRIPTION, kLanguageEnglish, PELORA_TEXT_PICTURE_SCENE_DESCRIPTION_EN},
    {IDS_PICTURE_SIZE, kLanguageEnglish, PELORA_TEXT_PICTURE_SIZE_EN},
    {IDS_APPICON_NAME, kLanguageEnglish, PELORA_TEXT_APPICON_NAME_EN},
    {IDS_SPOKEN_CANCEL, kLanguageEnglish, PELORA_TEXT_SPOKEN_CANCEL_EN},
    {IDS_SPOKEN_CLOSE, kLanguageEnglish, PELORA_TEXT_SPOKEN_CLOSE_EN},
    {IDS_SPOKEN_ABOUT_MENU, kLanguageEnglish, PELORA_TEXT_SPOKEN_ABOUT_MENU_EN},
    {IDS_SPOKEN_ABOUT_TITLE, kLanguageEnglish, PELORA_TEXT_SPOKEN_ABOUT_TITLE_EN},
};

// Exact match on both keys, with no fallback. An absent entry and an entry with empty text give
// the same result.
std::string_view FindStringIn(int id, unsigned language) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id && entry.language == language) return entry.text;
  }
  return {};
}

// Icons and the strings that name them.
struct IconName {
  int iconId;
  int stringId;
};

constexpr IconName kIconNames[] = {
    {IDR_APPICON, IDS_APPICON_NAME},
};

// Captions written in Japanese and the strings that say them for speech.
struct SpokenCaption {
  std::string_view caption;
  int stringId;
};

// The captions are the same macros the controls and strings use, so a changed caption still
// matches here.
constexpr SpokenCaption kSpokenCaptions[] = {
    {PELORA_TEXT_CANCEL, IDS_SPOKEN_CANCEL},
    {PELORA_TEXT_CLOSE_MENU, IDS_SPOKEN_CLOSE},
    {PELORA_TEXT_ABOUT_MENU, IDS_SPOKEN_ABOUT_MENU},
    {PELORA_TEXT_ABOUT_TITLE, IDS_SPOKEN_ABOUT_TITLE},
};

// Filled by position, so the order must follow VersionData's fields. The numbers and their text
// form come twice because a Windows version block carries a file version and a product version.
constexpr VersionData kVersion = {
    {PELORA_VERSION_MAJOR, PELORA_VERSION_MINOR, PELORA_VERSION_PATCH, PELORA_VERSION_TWEAK},
    {PELORA_VERSION_MAJOR, PELORA_VERSION_MINOR, PELORA_VERSION_PATCH, PELORA_VERSION_TWEAK},
    PELORA_VERSION_COMMAS,
    PELORA_VERSION_COMMAS,
    PELORA_TEXT_PRODUCT_NAME,
    PELORA_TEXT_FILE_DESCRIPTION,
    PELORA_TEXT_INTERNAL_NAME,
    PELORA_TEXT_ORIGINAL_FILENAME,
    PELORA_TEXT_COMPANY_NAME,
    PELORA_TEXT_LEGAL_COPYRIGHT,
    PELORA_TEXT_LEGAL_TRADEMARKS,
    PELORA_VERSION_LANGUAGE,
    PELORA_VERSION_CODE_PAGE,
};

}  // namespace

static_assert(PELORA_VERSION_LANGUAGE == kResourceLanguage, "the version block is in the resources' language");

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* dlg : kDialogs) {
    if (dlg->id == id) return dlg;
  }
  return nullptr;
}

// Tries the language asked for, then the resources' own. IDS_ABOUTBOX in English thus yields the
// Japanese caption, while IDS_SPOKEN_CANCEL in Japanese stays empty, as there is nothing further
// to fall back to.
std::string_view FindString(int id, unsigned language) {
  const std::string_view text = FindStringIn(id, language);
  return text.empty() && language != kResourceLanguage ? FindStringIn(id, kResourceLanguage) : text;
}

unsigned LanguageOfLocale(std::string_view locale) {
  // The language is what comes before the territory, the code set and the
  // modifier: "ja" of "ja_JP.UTF-8", "ja.eucJP" and "ja-JP".
  const std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
  // Compares whole two-letter codes in either case: "JA" matches, "jav" does not. With no
  // separator the whole name is compared, so "C" and an empty locale come out as English.
  const bool japanese = language.size() == 2 && (language[0] == 'j' || language[0] == 'J') &&
                        (language[1] == 'a' || language[1] == 'A');
  return japanese ? kLanguageJapanese : kLanguageEnglish;
}

std::span<const std::byte> FindIcon(int id) {
  if (id == IDR_APPICON) return AppIconBytes();
  return {};
}

int FindIconNameString(int id) {
  for (const IconName& entry : kIconNames) {
    if (entry.iconId == id) return entry.stringId;
  }
  return 0;
}

// Compares the complete caption byte for byte, access key mark included: "閉じる(&C)" is found, "閉じる"
// gives 0.
int FindSpokenCaptionString(std::string_view caption) {
  for (const SpokenCaption& entry : kSpokenCaptions) {
    if (entry.caption == caption) return entry.stringId;
  }
  return 0;
}

const VersionData& GetVersionData() { return kVersion; }
