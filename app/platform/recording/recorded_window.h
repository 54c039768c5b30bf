// A dialog's window in memory: its client area, surface and screen, its
// icons and what it went through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/native_window.h"
#include "platform/recording/recording.h"
#include "resources.h"

// What is drawn through m_surface lands in m_vBits, and Present() copies an area of it on to
// m_vScreen, so a test can tell what was drawn from what was shown. Resize() replaces both buffers
// and builds the surface anew over the first. Most notifications are just appended to m_record for
// scripts to read back. EndModal() stores its code and nothing more; from then on the user actions
// throw for this window.
class CRecordedWindow final : public CNativeWindow {
 public:
  CRecordedWindow(const DialogTemplate& tmpl, CModalEvents& events);
  ~CRecordedWindow() override { --s_nOpen; }
  // A copy would skip ++s_nOpen yet still run the destructor, so Open() would count too few.
  CRecordedWindow(const CRecordedWindow&) = delete;
  CRecordedWindow& operator=(const CRecordedWindow&) = delete;
  static int Open() { return s_nOpen; }

  const DialogTemplate& Template() const { return *m_pTemplate; }
  CModalEvents& Events() const { return *m_pEvents; }

  void Resize(int width, int height);
  void SetIconic(bool iconic) { m_bIconic = iconic; }
  void SetDpi(int dpi) { m_nDpi = dpi; }
  void PaintScreen(std::uint32_t word) { std::fill(m_vScreen.begin(), m_vScreen.end(), word); }
  const std::vector<std::uint32_t>& Screen() const { return m_vScreen; }
  const std::optional<int>& EndCode() const { return m_optEndCode; }
  recording::WindowRecord& Record() { return m_record; }

  // CNativeWindow
  void EndModal(int code) override { m_optEndCode = code; }
  PixelSize ClientSize() const override { return {m_nWidth, m_nHeight}; }
  int Dpi() const override { return m_nDpi; }
  bool IsMinimized() const override { return m_bIconic; }
  void SetIcon(IconHandle icon, bool big) override { m_record.icons.push_back({icon, big}); }
  void DefaultSysCommand(unsigned id, std::intptr_t) override { m_record.defaultSysCommands.push_back(id); }
  CSurface& Surface() override { return m_surface; }
  void Present(const Rect& area) override;
  // The end of a paint message, which repaints the whole client area.
  void PresentPaint();
  void EraseBackground() override;
  void EraseIconBackground() override;
  void DrawIcon(int x, int y, IconHandle icon) override;
  void PictureChanged(unsigned changes) override {
    // The count so far tells whether the notice came before or after the pixels: 0 means nothing
    // was presented yet.
    m_record.pictureChanges.push_back({changes, m_record.presentations});
  }
  void AnnouncePicture(const AccessiblePicture& picture) override {
    m_record.announcements.push_back({picture.name, picture.description, m_record.presentations});
  }

 private:
  static inline int s_nOpen = 0;
  // Neither this nor m_pEvents is owned; both must outlive the window.
  const DialogTemplate* m_pTemplate;
  CModalEvents* m_pEvents;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<std::uint32_t> m_vBits;
  CSurface m_surface;
  std::vector<std::uint32_t> m_vScreen;
  bool m_bIconic = false;
  int m_nDpi = kDefaultDpi;
  // Empty until EndModal(); a code of 0 ends the dialog too, as LiveWindow() tests for a value.
  std::optional<int> m_optEndCode;
  recording::WindowRecord m_record;
};

// The dialog's window; throws if it has none (DoModal() is not running).
CRecordedWindow& WindowOf(const CDialogBase& dlg);
