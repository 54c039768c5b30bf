// The browser backend's application services: start-up, icons, metrics and
// the beep.
#include <emscripten/emscripten.h>

#include <map>
#include <span>

#include "platform/native_window.h"
#include "resources.h"

struct IconResource {
  std::span<const std::byte> bytes;  // the .ico file; the page decodes it
};

// clang-format off
EM_JS(void, pelora_page_ended, (int status), { Module.page.ended(status); });
EM_JS(void, pelora_page_beep, (), { Module.page.beep(); });
// clang-format on

namespace native {

int Run(int, char**, const std::function<bool()>& start) {
  // The page itself is the event loop: each modal run waits on its events.
  // When the start-up hook returns, the program has ended.
  start();
  pelora_page_ended(0);
  return 0;
}

IconHandle LoadIcon(int id) {
  // One handle an icon for the whole run (a map's entries stay put); the
  // page decodes the file itself where it shows the icon.
  static std::map<int, IconResource> icons;
  const std::span<const std::byte> bytes = FindIcon(id);
  return bytes.empty() ? nullptr : &icons.try_emplace(id, IconResource{bytes}).first->second;
}

int IconSide() { return 32; }

void Beep() { pelora_page_beep(); }

}  // namespace native
