// A dialog's window in the browser: a box of the page (page.js) with a
// title bar, the push buttons as <button> elements and the client area as a
// <canvas> in device pixels. The page only queues what the user does; the
// modal loop here takes one event at a time and calls the dialog core.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/native_window.h"
#include "resources.h"

// What the page queues, in the order page.js writes it into memory.
struct WebEvent {
  enum Kind : std::int32_t {
    kCommand = 1,     // a: command id, b: notification code
    kSysCommand = 2,  // a: system command (a menu item, the close box)
    kResize = 3,      // a, b: the client area's device pixels; c: dots per inch
    kOpenMenu = 4,    // a, b: where, in CSS pixels of the page; c: 1 from the keyboard
  };
  std::int32_t kind;
  std::int32_t window;
  std::int32_t a, b, c;
};

class CWebWindow final : public CNativeWindow {
 public:
  CWebWindow(const DialogTemplate& tpl, CModalEvents& events, CWebWindow* owner);
  ~CWebWindow() override;
  CWebWindow(const CWebWindow&) = delete;
  CWebWindow& operator=(const CWebWindow&) = delete;

  // Shows the window, its focus on the first tab stop if asked, and runs
  // the modal loop until EndModal().
  void Run(bool focusFirst);

  // CNativeWindow
  void EndModal(int code) override;
  PixelSize ClientSize() const override { return {m_nWidth, m_nHeight}; }
  int Dpi() const override { return m_nDpi; }
  bool IsMinimized() const override { return false; }  // a page is never minimised
  void SetIcon(IconHandle icon, bool big) override;
  CSurface& Surface() override { return m_surface; }
  void Present(const Rect& area) override;
  void EraseBackground() override;
  void EraseIconBackground() override;
  void DrawIcon(int x, int y, IconHandle icon) override;
  void PictureChanged(unsigned changes) override;
  void AnnouncePicture(const AccessiblePicture& picture) override;

 private:
  void Dispatch(const WebEvent& event);
  void Resize(int width, int height, int dpi);
  void Paint();
  void OpenMenu(int x, int y, bool fromKeyboard);
  // Tells the page where the picture is and what a screen reader is to
  // hear of it; the page changes its element only where that differs.
  void UpdatePicture();

  const int m_nId;
  CModalEvents& m_events;
  bool m_bEnded = false;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nDpi = kDefaultDpi;
  std::vector<std::uint32_t> m_vBits;   // the surface, rows back to back, R, G, B, A bytes
  CSurface m_surface;
};
