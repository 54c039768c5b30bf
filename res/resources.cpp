/*
 * Keeps the program's resources as constexpr tables and answers each lookup by comparing the asked
 * number with the known ones. The templates point at their control arrays and the texts are views
 * of static characters, so what a lookup returns from these tables stays valid for the whole run
 * and nobody has to free it. An unknown number gives a null pointer or an empty view, never an
 * error.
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

// Order matters beyond tabbing: the Qt tests pick the buttons by position, Render being the third.
// The buttons stand 7 units apart: the second ends at 28 + 14 = 42, so Render starts at 49.
constexpr ControlTemplate kRenderControls[] = {
    {ControlKind::DefPushButton, 1, "OK", 0, 7, 7, 50, 14, kCtlTabStop},
    {ControlKind::PushButton, 2, "ｷｬﾝｾﾙ", 0, 7, 28, 50, 14, kCtlTabStop},
    {ControlKind::PushButton, IDC_RENDER, "Render", 0, 7, 49, 51, 28, kCtlTabStop},
};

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
    "Peloraのﾊﾞｰｼﾞｮﾝ情報",
    0, 0, 235, 55,
    kDlgPopup | kDlgModalFrame | kDlgCaption | kDlgSysMenu,
    kDialogFont,
    kDialogFontPoints,
    kAboutControls,
};

// Holds addresses, so callers share the one static template. FindDialogTemplate() finds only what
// is listed here.
constexpr std::array<const DialogTemplate*, 2> kDialogs = {&kRenderDialog, &kAboutBox};

struct StringEntry {
  int id;
  std::string_view text;
};

constexpr StringEntry kStrings[] = {
    {IDS_ABOUTBOX, PELORA_TEXT_ABOUT_MENU},
    {IDS_PICTURE_PATTERN, PELORA_TEXT_PICTURE_PATTERN},
    {IDS_PICTURE_SCENE, PELORA_TEXT_PICTURE_SCENE},
    {IDS_PICTURE_PATTERN_DESCRIPTION, PELORA_TEXT_PICTURE_PATTERN_DESCRIPTION},
    {IDS_PICTURE_SCENE_DESCRIPTION, PELORA_TEXT_PICTURE_SCENE_DESCRIPTION},
    {IDS_PICTURE_SIZE, PELORA_TEXT_PICTURE_SIZE},
    {IDS_APPICON_NAME, PELORA_TEXT_APPICON_NAME},
};

// Icons and the strings that name them.
struct IconName {
  int iconId;
  int stringId;
};

constexpr IconName kIconNames[] = {
    {IDR_APPICON, IDS_APPICON_NAME},
};

// Filled by position, so the entries must follow the member order of VersionData.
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

// The macro serves the resource script and the constant serves C++ code; if one is changed without
// the other, the build stops here.
static_assert(PELORA_VERSION_LANGUAGE == kResourceLanguage, "the version block is in the resources' language");

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* dlg : kDialogs) {
    if (dlg->id == id) return dlg;
  }
  return nullptr;
}

// The first match wins. An entry whose text is empty looks the same to the caller as a missing
// one.
std::string_view FindString(int id) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

std::span<const std::byte> FindIcon(int id) {
  if (id == IDR_APPICON) return AppIconBytes();
  return {};
}

// Looks up twice: 128 (IDR_APPICON) gives string 108, whose text comes from FindString(). A number
// missing from either table ends in an empty view.
std::string_view FindIconName(int id) {
  for (const IconName& entry : kIconNames) {
    if (entry.iconId == id) return FindString(entry.stringId);
  }
  return {};
}

const VersionData& GetVersionData() { return kVersion; }
