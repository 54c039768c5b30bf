// A dialog's window in memory: its client area, surface and screen, its
// system menu and icons, and the state of the message in progress.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dialog_access.h"
#include "platform/platform.h"
#include "platform/recording/recording.h"
#include "resources.h"

class CRecordedWindow {
 public:
  explicit CRecordedWindow(const DialogTemplate& tmpl);

  const DialogTemplate& Template() const { return *m_pTemplate; }

  // nullptr for a template without a system menu.
  CMenu* SystemMenu() { return m_optMenu ? &*m_optMenu : nullptr; }
  void RevertSystemMenu();

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  void Resize(int width, int height);

  // The one surface of the client area; throws for any other.
  CSurface* Surface() { return &m_surface; }
  void CheckSurface(const CSurface* dc) const;
  void Erase();
  void Present();  // the surface reaches the screen
  const std::vector<std::uint32_t>& Screen() const { return m_vScreen; }

  CSurface* AcquireDC();
  void ReleaseDC(CSurface* dc);

  bool Iconic() const { return m_bIconic; }
  void SetIconic(bool iconic) { m_bIconic = iconic; }

  // A paint message leaves the window invalid until something validates it.
  void BeginPaintMessage() { m_bInvalid = true; }
  void EndPaintMessage() { m_bInvalid = false; }
  // Validates the window; true if it was invalid.
  bool Validate();

  void End(int code) { m_optEndCode = code; }
  const std::optional<int>& EndCode() const { return m_optEndCode; }

  recording::WindowRecord& Record() { return m_record; }

 private:
  const DialogTemplate* m_pTemplate;
  std::optional<CMenu> m_optMenu;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<std::uint32_t> m_vBits;
  CSurface m_surface;
  std::vector<std::uint32_t> m_vScreen;
  int m_nDCs = 0;  // surfaces handed out by GetDC() and not yet released
  bool m_bIconic = false;
  bool m_bInvalid = false;
  std::optional<int> m_optEndCode;
  recording::WindowRecord m_record;
};

// The platform's native window, as the recording backend keeps it.
struct CDialogBase::Window : CRecordedWindow {
  using CRecordedWindow::CRecordedWindow;
};

// The dialog's window; throws if it has none (DoModal() is not running).
CRecordedWindow& WindowOf(CDialogBase& dlg);
const CRecordedWindow& WindowOf(const CDialogBase& dlg);
