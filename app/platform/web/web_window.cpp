#include "web_window.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>

#include "platform/dialog_core.h"

// --- The page's side (page.js), called from here ------------------------------

// clang-format off
EM_JS(void, pelora_page_open, (int id, int owner, const char* caption, int style, int width, int height), {
  Module.page.open(id, owner, UTF8ToString(caption), style, width, height);
});
EM_JS(void, pelora_page_add_control, (int id, int kind, int control, const char* text, const void* icon,
                                      int iconSize, int left, int top, int width, int height, int style), {
  Module.page.addControl(id, kind, control, UTF8ToString(text), HEAPU8.slice(icon, icon + iconSize),
                         left, top, width, height, style);
});
EM_JS(void, pelora_page_show, (int id, int focusFirst), { Module.page.show(id, focusFirst); });
EM_JS(void, pelora_page_close, (int id), { Module.page.close(id); });
// rows: the surface's rows from top to bottom, back to back, each width
// pixels; width x height: the client area (the surface) they lie in.
EM_JS(void, pelora_page_present, (int id, const void* rows, int width, int height,
                                  int left, int top, int right, int bottom), {
  Module.page.present(id, HEAPU8, rows, width, height, left, top, right, bottom);
});
EM_JS(void, pelora_page_set_picture, (int id, const char* name, const char* description,
                                      int left, int top, int right, int bottom, int dpi), {
  Module.page.setPicture(id, UTF8ToString(name), UTF8ToString(description), left, top, right, bottom, dpi);
});
EM_JS(void, pelora_page_announce, (int id, const char* name, const char* description), {
  Module.page.announce(id, UTF8ToString(name), UTF8ToString(description));
});
EM_JS(void, pelora_page_open_menu, (int id, const char* items, int x, int y, int fromKeyboard), {
  Module.page.openMenu(id, UTF8ToString(items), x, y, fromKeyboard);
});
EM_JS(void, pelora_page_bound_canvas, (int id, int width, int height), {
  Module.page.boundCanvas(id, width, height);
});
EM_JS(void, pelora_page_client_size, (int id, int* size), {
  const s = Module.page.clientSize(id);
  HEAP32[size >> 2] = s[0];
  HEAP32[(size >> 2) + 1] = s[1];
  HEAP32[(size >> 2) + 2] = s[2];
});
// The dialog font's metrics: the width of the 52 letters A-Z a-z and the
// height of a line, in CSS pixels.
EM_JS(void, pelora_page_measure_font, (int points, int* metrics), {
  const m = Module.page.measureFont(points);
  HEAP32[metrics >> 2] = m[0];
  HEAP32[(metrics >> 2) + 1] = m[1];
});
// Writes the page's first queued event into *event; with none queued, waits
// with the module's stack put aside until the page queues one. The page
// hands the event over in the call that queues it (a click's handler), and
// the stack is put back there and then, with no promise or task between.
// (An asyncify import: the link names it in ASYNCIFY_IMPORTS.)
EM_JS(void, pelora_page_wait_event, (WebEvent* event), {
  Asyncify.handleSleep((wakeUp) => Module.page.waitEvent((e) => {
    HEAP32.set(e, event >> 2);
    wakeUp();
  }));
});
// clang-format on

// --- What a screen reader is told of the captions, and forced colours ----------

// clang-format off
EM_JS(void, pelora_page_speech, (int id, int kind, int target, const char* lang, const char* name,
                                 const char* description), {
  Module.page.speech(id, kind, target, UTF8ToString(lang), UTF8ToString(name), UTF8ToString(description));
});
// The client area's background as the page's style gives it, a ColorRef
// (0x00BBGGRR): the system's window colour under forced colours.
EM_JS(int, pelora_page_face_colour, (), { return Module.page.faceColour(); });
// clang-format on

namespace {

// What page.js's speech() is told of: a window's caption, a button (by its
// control id), a window-menu item (by its command).
enum SpeechTarget { kSpeechCaption = 0, kSpeechControl = 1, kSpeechMenuItem = 2 };

// Tells the page the language `caption` is written in, and what a screen
// reader is to say of it (core::SpeechOfCaption).
void TellSpeech(int window, SpeechTarget kind, int target, std::string_view caption) {
  const core::CaptionSpeech speech = core::SpeechOfCaption(caption);
  pelora_page_speech(window, kind, target, core::LanguageTag(core::LanguageOfCaption(caption)), speech.name.c_str(),
                     speech.description.c_str());
}

}  // namespace

namespace {

int g_nextId = 1;
std::map<int, CWebWindow*> g_windows;

// The menu as the page shows it: one line an item, "-" for a separator,
// else the id, a tab and the text.
std::string MenuLines(const CMenu& menu) {
  std::string lines;
  for (const MenuItem& item : menu.Items()) {
    if (item.flags & kMenuSeparator) {
      lines += "-\n";
    } else {
      lines += std::to_string(item.id) + "\t" + item.text + "\n";
    }
  }
  return lines;
}

}  // namespace

CWebWindow::CWebWindow(const DialogTemplate& tpl, CModalEvents& events, CWebWindow* owner)
    : m_nId(g_nextId++), m_events(events), m_surface(nullptr, 0, 0, 0) {
  g_windows[m_nId] = this;
  int metrics[2];
  pelora_page_measure_font(tpl.fontPoints > 0 ? tpl.fontPoints : 9, metrics);
  const int baseX = AverageCharWidth(metrics[0]);
  const int baseY = metrics[1];
  const Rect client = DialogUnitsToPixels(0, 0, tpl.cx, tpl.cy, baseX, baseY);
  pelora_page_open(m_nId, owner ? owner->m_nId : 0, std::string(tpl.caption).c_str(), static_cast<int>(tpl.style),
                   client.Width(), client.Height());
  TellSpeech(m_nId, kSpeechCaption, 0, tpl.caption);
  // In template order, which is the page's tab order too.
  for (const ControlTemplate& ctl : tpl.controls) {
    const Rect r = DialogUnitsToPixels(ctl.x, ctl.y, ctl.cx, ctl.cy, baseX, baseY);
    // An icon control shows its icon's file, which the page decodes, and
    // has the icon's name for its text.
    const bool isIcon = ctl.kind == ControlKind::Icon;
    const std::span<const std::byte> icon = isIcon ? FindIcon(ctl.resourceId) : std::span<const std::byte>();
    const std::string text = isIcon ? core::IconName(ctl.resourceId) : std::string(ctl.text);
    pelora_page_add_control(m_nId, static_cast<int>(ctl.kind), ctl.id, text.c_str(), icon.data(),
                            static_cast<int>(icon.size()), r.left, r.top, r.Width(), r.Height(),
                            static_cast<int>(ctl.style));
    if (!isIcon && ctl.kind != ControlKind::Text) TellSpeech(m_nId, kSpeechControl, ctl.id, ctl.text);
  }
  int size[3];
  pelora_page_client_size(m_nId, size);
  Resize(size[0], size[1], size[2]);
}

CWebWindow::~CWebWindow() {
  pelora_page_close(m_nId);
  g_windows.erase(m_nId);
}

void CWebWindow::Run(bool focusFirst) {
  if (m_bEnded) return;
  // The canvas keeps what it was given: the page queues the first size as
  // it shows the window, and each new size or ratio after it, and every one
  // is painted in full. The page hears of the picture after each event
  // (Dispatch), so first once the first size is painted.
  pelora_page_show(m_nId, focusFirst);
  while (!m_bEnded) {
    WebEvent event{};
    pelora_page_wait_event(&event);
    // Events of an owner that is waiting for this window (a new size) are
    // its own: the loop of the innermost window serves every window.
    if (auto it = g_windows.find(event.window); it != g_windows.end()) it->second->Dispatch(event);
  }
}

void CWebWindow::Dispatch(const WebEvent& event) {
  switch (event.kind) {
    case WebEvent::kCommand:
      m_events.OnCommand(event.a, event.b);
      break;
    case WebEvent::kSysCommand:
      m_events.OnSysCommand(static_cast<unsigned>(event.a), 0);
      break;
    case WebEvent::kResize:
      Resize(event.a, event.b, event.c);
      Paint();
      break;
    case WebEvent::kOpenMenu:
      OpenMenu(event.a, event.b, event.c != 0);
      break;
    default:
      break;
  }
  // The window may have ended: then it is about to go, with nothing to say.
  if (!m_bEnded) UpdatePicture();
}

void CWebWindow::EndModal(int code) {
  (void)code;  // the dialog core keeps it
  m_bEnded = true;
}

void CWebWindow::SetIcon(IconHandle, bool) {
  // The page's icon is the program's (pelora.svg), set by the page itself.
}

void CWebWindow::Resize(int width, int height, int dpi) {
  // A client area past the largest surface gets that surface, at its top
  // left; the page's canvas covers that much of it.
  const PixelSize bounded = SurfaceBound({width, height});
  if (bounded.width != width || bounded.height != height) {
    pelora_page_bound_canvas(m_nId, bounded.width, bounded.height);
  }
  width = bounded.width;
  height = bounded.height;
  m_nDpi = dpi > 0 ? dpi : kDefaultDpi;
  if (width == m_nWidth && height == m_nHeight) return;
  // The old pixels stay where the two sizes overlap, as a window's do.
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const int rows = std::min(height, m_nHeight);
  const int cols = std::min(width, m_nWidth);
  for (int y = 0; y < rows; ++y) {
    std::copy_n(m_vBits.begin() + static_cast<std::ptrdiff_t>(y) * m_nWidth, cols,
                bits.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  m_vBits = std::move(bits);
  m_nWidth = width;
  m_nHeight = height;
  m_surface = CSurface(m_vBits.data(), width, height, width);
}

void CWebWindow::Paint() {
  m_events.OnPaint();
  Present({0, 0, m_nWidth, m_nHeight});
}

void CWebWindow::Present(const Rect& area) {
  const int left = std::max(area.left, 0);
  const int top = std::max(area.top, 0);
  const int right = std::min(area.right, m_nWidth);
  const int bottom = std::min(area.bottom, m_nHeight);
  if (right <= left || bottom <= top) return;
  // The surface's words are in the canvas's byte order already (CSurface).
  // The page puts the rows the rectangle spans straight from the surface,
  // the rectangle's columns of them alone (putImageData's dirty rectangle).
  // Chromium's put costs grow with the columns the ImageData holds, drawn
  // or not, but less than a copy of a narrower rectangle (the picture's
  // square) together would: 0.005 ms more against a 0.025 ms copy at a
  // ratio of 1, 0.015 against 0.065 at 2.
  const std::uint32_t* rows = m_vBits.data() + static_cast<std::ptrdiff_t>(top) * m_nWidth;
  pelora_page_present(m_nId, rows, m_nWidth, m_nHeight, left, top, right, bottom);
}

void CWebWindow::EraseBackground() {
  // The dialog's face colour, as the page's style gives it to the window.
  std::fill(m_vBits.begin(), m_vBits.end(), CSurface::Word(static_cast<ColorRef>(pelora_page_face_colour())));
}

void CWebWindow::EraseIconBackground() { EraseBackground(); }

void CWebWindow::DrawIcon(int, int, IconHandle) {
  // Drawn only for a minimised window, which a page never is.
}

void CWebWindow::UpdatePicture() {
  const std::optional<AccessiblePicture> picture = m_events.Picture();
  if (!picture) {
    pelora_page_set_picture(m_nId, "", "", 0, 0, 0, 0, m_nDpi);
    return;
  }
  const Rect& r = picture->rect;
  pelora_page_set_picture(m_nId, picture->name.c_str(), picture->description.c_str(), r.left, r.top, r.right,
                          r.bottom, m_nDpi);
}

void CWebWindow::PictureChanged(unsigned) { UpdatePicture(); }

void CWebWindow::AnnouncePicture(const AccessiblePicture& picture) {
  // Through the page's polite live region, which a screen reader reads
  // wherever the focus is.
  pelora_page_announce(m_nId, picture.name.c_str(), picture.description.c_str());
}

void CWebWindow::OpenMenu(int x, int y, bool fromKeyboard) {
  if (const CMenu* menu = m_events.SystemMenu()) {
    for (const MenuItem& item : menu->Items()) {
      if (!(item.flags & kMenuSeparator)) TellSpeech(m_nId, kSpeechMenuItem, static_cast<int>(item.id), item.text);
    }
    pelora_page_open_menu(m_nId, MenuLines(*menu).c_str(), x, y, fromKeyboard);
  }
}

bool native::RunModal(const DialogTemplate& tpl, CModalEvents& events, CNativeWindow* owner) {
  // Every native window of this backend is a CWebWindow.
  CWebWindow window(tpl, events, static_cast<CWebWindow*>(owner));
  window.Run(events.OnInitDialog(window));
  return true;
}
