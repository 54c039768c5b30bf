// The program's resources as data: dialog templates, the string table, the
// icon and the version data. Every backend builds its windows from these;
// texts are UTF-8.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The languages of the string table, by their Windows language ids:
// Japanese, the language of every resource, and English, in which the texts
// a screen reader speaks (the picture's, the icon's name) come as well.
constexpr unsigned kLanguageJapanese = 0x0411;
constexpr unsigned kLanguageEnglish = 0x0409;
constexpr unsigned kResourceLanguage = kLanguageJapanese;

// Window styles of a dialog template.
enum DialogStyle : unsigned {
  kDlgPopup = 1u << 0,         // a top-level pop-up window
  kDlgVisible = 1u << 1,       // shown when created
  kDlgCaption = 1u << 2,       // title bar
  kDlgSysMenu = 1u << 3,       // window menu and close box
  kDlgSizeBorder = 1u << 4,    // resizable by the user
  kDlgModalFrame = 1u << 5,    // fixed dialog frame
  kDlgMinimizeBox = 1u << 6,
  kDlgMaximizeBox = 1u << 7,
  kDlgAppWindow = 1u << 8,     // listed in the taskbar as an application
};

enum class ControlKind {
  DefPushButton,  // the dialog's default button (Enter)
  PushButton,
  Icon,           // an icon resource; the control's resourceId names it
  Text,           // left-aligned static text
};

// Styles of a control.
enum ControlStyle : unsigned {
  kCtlTabStop = 1u << 0,   // reached with Tab
  kCtlNoPrefix = 1u << 1,  // "&" shows as itself, not as an access key
};

// Positions and sizes are in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of
// its height.
struct ControlTemplate {
  ControlKind kind;
  int id;              // -1 for controls that are never addressed
  std::string_view text;
  int resourceId;      // the icon of an Icon control; 0 otherwise
  int x, y, cx, cy;
  unsigned style;      // ControlStyle bits
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  int x, y, cx, cy;    // cx, cy: the client area
  unsigned style;      // DialogStyle bits
  std::string_view fontFace;
  int fontPoints;
  std::span<const ControlTemplate> controls;  // in creation and tab order
};

struct VersionData {
  unsigned fileVersion[4];
  unsigned productVersion[4];
  std::string_view fileVersionText;     // "1, 0, 0, 1"
  std::string_view productVersionText;
  std::string_view productName;
  std::string_view fileDescription;
  std::string_view internalName;
  std::string_view originalFilename;
  std::string_view companyName;
  std::string_view legalCopyright;
  std::string_view legalTrademarks;
  unsigned language;                    // 0x0411
  unsigned codePage;                    // 0x04B0, Unicode
};

// nullptr when there is no template with that number.
const DialogTemplate* FindDialogTemplate(int id);

// The string with that number in that language, or in the resources'
// language where that one has no such string (the dialogs' own texts);
// empty when there is none.
std::string_view FindString(int id, unsigned language = kResourceLanguage);

// The string table's language for a user of that locale (a POSIX locale
// name such as "ja_JP.UTF-8", or a language tag such as "ja-JP"): Japanese
// for Japanese, English for every other language and for none.
unsigned LanguageOfLocale(std::string_view locale);

// The bytes of the icon file (.ico) with that number; empty when none.
std::span<const std::byte> FindIcon(int id);

// The string that names the icon with that number for a screen reader; 0
// when it has none.
int FindIconNameString(int id);

// The string that says a caption written in Japanese (a template's caption
// or control text, a window-menu item's text, "&" and all) for a screen
// reader; 0 for any other caption.
int FindSpokenCaptionString(std::string_view caption);

const VersionData& GetVersionData();
