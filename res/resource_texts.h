// Texts of the string table and the version block, UTF-8. Plain #defines,
// so that the Windows resource script takes them from here too and no text
// is written twice.
#pragma once

#include "copyright.h"  // PELORA_TEXT_LEGAL_COPYRIGHT, from LICENSE

// The captions written in Japanese, as they are shown in every language
// ("&" marks an access key).
#define PELORA_TEXT_ABOUT_MENU "Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)..."
#define PELORA_TEXT_ABOUT_TITLE "Peloraのﾊﾞｰｼﾞｮﾝ情報"
#define PELORA_TEXT_CANCEL "ｷｬﾝｾﾙ"
#define PELORA_TEXT_CLOSE_MENU "閉じる(&C)"

// The same captions as a screen reader is to say them: in English, the
// accessible description beside the caption; in Japanese, spaced as the
// picture's texts are and without the symbols a speech engine reads out
// ("(A)", "..."), the accessible name in place of the caption. A caption
// with no Japanese entry keeps its own name in Japanese.
#define PELORA_TEXT_SPOKEN_CANCEL_EN "Cancel"
#define PELORA_TEXT_SPOKEN_CLOSE_EN "Close"
#define PELORA_TEXT_SPOKEN_ABOUT_MENU_EN "About Pelora…"
#define PELORA_TEXT_SPOKEN_ABOUT_TITLE_EN "About Pelora"
#define PELORA_TEXT_SPOKEN_ABOUT_MENU_JA "Pelora の ﾊﾞｰｼﾞｮﾝ 情報"
#define PELORA_TEXT_SPOKEN_ABOUT_TITLE_JA "Pelora の ﾊﾞｰｼﾞｮﾝ 情報"

// The render dialog's picture as a screen reader speaks of it, in the
// listener's language: a name and a description for each thing the square
// can show, then its size, "%1" standing for the image's side in pixels and
// "%2" for the side it is shown at; and the name of the application icon.
// Written to be read aloud: words where a symbol would be read out as one
// ("by", "かける"), and in Japanese a space wherever kana meets kanji, which
// a speech engine without kanji would otherwise spell out sound by sound.
#define PELORA_TEXT_PICTURE_PATTERN_EN "Test pattern"
#define PELORA_TEXT_PICTURE_SCENE_EN "Rendered triangle"
#define PELORA_TEXT_PICTURE_PATTERN_DESCRIPTION_EN \
  "The picture at start, red throughout, with green growing from left to right and blue from top to bottom."
#define PELORA_TEXT_PICTURE_SCENE_DESCRIPTION_EN \
  "The ray traced scene, a pale yellow triangle on a blue grey background."
#define PELORA_TEXT_PICTURE_SIZE_EN "A %1 by %1 pixel image, shown at %2 by %2."
#define PELORA_TEXT_APPICON_NAME_EN "Pelora icon"

#define PELORA_TEXT_PICTURE_PATTERN_JA "ﾃｽﾄﾊﾟﾀｰﾝ"
#define PELORA_TEXT_PICTURE_SCENE_JA "ﾚﾝﾀﾞﾘﾝｸﾞ 結果 の 三角形"
#define PELORA_TEXT_PICTURE_PATTERN_DESCRIPTION_JA \
  "起動時 の 画像。 赤 の 上 で、 緑 は 左 から 右 へ、 青 は 上 から 下 へ 強く なる ｸﾞﾗﾃﾞｰｼｮﾝ。"
#define PELORA_TEXT_PICTURE_SCENE_DESCRIPTION_JA \
  "ﾚｲｷｬｽﾃｨﾝｸﾞ で 描いた 場面。 青灰色 の 背景 に 淡い 黄色 の 三角形。"
#define PELORA_TEXT_PICTURE_SIZE_JA "%1 かける %1 ﾋﾟｸｾﾙ の 画像 を %2 かける %2 で 表示。"
#define PELORA_TEXT_APPICON_NAME_JA "Pelora の ｱｲｺﾝ"

#define PELORA_TEXT_PRODUCT_NAME "Pelora ｱﾌﾟﾘｹｰｼｮﾝ"
#define PELORA_TEXT_FILE_DESCRIPTION "Pelora MFC ｱﾌﾟﾘｹｰｼｮﾝ"
#define PELORA_TEXT_INTERNAL_NAME "Pelora"
#define PELORA_TEXT_ORIGINAL_FILENAME "Pelora.EXE"
#define PELORA_TEXT_COMPANY_NAME ""
#define PELORA_TEXT_LEGAL_TRADEMARKS ""

// The language and code page of the version block's texts: Japanese,
// Unicode. The resource script names its string block after them
// ("041104B0").
#define PELORA_VERSION_LANGUAGE 0x0411
#define PELORA_VERSION_CODE_PAGE 0x04B0

// The version block of pelora-render.exe, the export tool: its own name and
// description beside the program's product name and legal rights.
#define PELORA_TEXT_RENDER_TOOL_FILE_DESCRIPTION "pelora-render"
#define PELORA_TEXT_RENDER_TOOL_INTERNAL_NAME "pelora-render"
#define PELORA_TEXT_RENDER_TOOL_ORIGINAL_FILENAME "pelora-render.exe"
