// Writes every text the dialogs can show into the file its one argument
// names: the templates' captions and controls, the string table in each of
// its languages and the window menu's own items. The page's font is cut
// down to these glyphs.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dialog_core.h"
#include "resources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dialog_texts OUTPUT\n", stderr);
    return 2;
  }
  std::string texts;
  // Every number a template or a string may have.
  for (int id = 0; id <= 0xFFFF; ++id) {
    if (const DialogTemplate* tpl = FindDialogTemplate(id)) {
      texts.append(tpl->caption).append("\n");
      for (const ControlTemplate& ctl : tpl->controls) texts.append(ctl.text).append("\n");
    }
    for (const unsigned language : {kLanguageJapanese, kLanguageEnglish}) {
      if (const std::string_view text = FindString(id, language); !text.empty()) texts.append(text).append("\n");
    }
  }
  for (const MenuItem& item : core::StandInSystemMenuItems()) texts.append(item.text).append("\n");
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(texts.data(), 1, texts.size(), out) == texts.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
