// Texts of the string table and the version block, UTF-8. Plain #defines,
// so that the Windows resource script takes them from here too and no text
// is written twice.
#pragma once

#include "copyright.h"  // PELORA_TEXT_LEGAL_COPYRIGHT, from LICENSE

#define PELORA_TEXT_ABOUT_MENU "Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)..."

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
