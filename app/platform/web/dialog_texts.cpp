// Writes every text the dialogs can show into the file its one argument
// names: the templates' captions and controls, the string table and the
// window menu's own items. The page's font is cut down to these glyphs.
// With --string ID, prints that string of the string table instead (for
// the page's tests).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dialog_core.h"
#include "resources.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--string") {
    const std::string_view text = FindString(std::atoi(argv[2]));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 2) {
    std::fputs("usage: dialog_texts OUTPUT | --string ID\n", stderr);
    return 2;
  }
  std::string texts;
  // Every number a template or a string may have.
  for (int id = 0; id <= 0xFFFF; ++id) {
    if (const DialogTemplate* tpl = FindDialogTemplate(id)) {
      texts.append(tpl->caption).append("\n");
      for (const ControlTemplate& ctl : tpl->controls) texts.append(ctl.text).append("\n");
    }
    if (const std::string_view text = FindString(id); !text.empty()) texts.append(text).append("\n");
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
