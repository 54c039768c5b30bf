// The browser backend: the dialogs in a page, on WebAssembly.
//
// Does: windows as DOM elements over a canvas in device pixels, laid out
// from the templates in the metrics of the page's own cut of IPAPGothic;
// modal runs through Asyncify, so DoModal() waits as on the desktop; the
// window menu as an ARIA menu; the picture for screen readers as an img
// element and a live region; the browser's language.
// Does not: minimise, move a window, or give memory back (WebAssembly
// memory only grows).
//
// This file holds the application services: start-up, icons, metrics, the
// beep and the user's language.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <map>
#include <new>
#include <span>

#include "platform/native_window.h"
#include "resources.h"

struct IconResource {
  std::span<const std::byte> bytes;  // the .ico file; the page decodes it
};

// clang-format off
EM_JS(void, pelora_page_ended, (int status), { Module.page.ended(status); });
EM_JS(void, pelora_page_beep, (), { Module.page.beep(); });
EM_JS(void, pelora_page_language, (char* tag, int size), { stringToUTF8(Module.page.language(), tag, size); });
EM_JS(void, pelora_page_set_language, (const char* tag), { Module.page.setLanguage(UTF8ToString(tag)); });
EM_JS(void, pelora_page_out_of_memory, (), { Module.page.outOfMemory(); });
// clang-format on

namespace {

// The allocator found no memory (the module's memory can grow no further):
// the page is told, for the ended page's reason, and the module aborts, as
// it would without this, since nothing here can go on without it.
[[noreturn]] void OutOfMemory() {
  pelora_page_out_of_memory();
  std::abort();
}

}  // namespace

namespace native {

int Run(int, char**, const std::function<bool()>& start) {
  // The page itself is the event loop: each modal run waits on its events.
  // When the start-up hook returns, the program has ended.
  // The page speaks the language the program's own texts are in.
  pelora_page_set_language(UserLanguage() == kLanguageJapanese ? "ja" : "en");
  std::set_new_handler(OutOfMemory);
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

unsigned UserLanguage() {
  // The browser's language, a tag such as "ja-JP" or "en-US".
  char tag[64] = {};
  pelora_page_language(tag, sizeof tag);
  return LanguageOfLocale(tag);
}

}  // namespace native
