#include "recorded_window.h"

#include <algorithm>
#include <stdexcept>

#include "platform/dialog_core.h"

CRecordedWindow::CRecordedWindow(const DialogTemplate& tmpl, CModalEvents& events)
    : m_pTemplate(&tmpl), m_pEvents(&events), m_surface(nullptr, 0, 0, 0) {
  const Rect client = DialogUnitsToPixels(0, 0, tmpl.cx, tmpl.cy, kDialogBaseUnitX, kDialogBaseUnitY);
  Resize(client.Width(), client.Height());
  ++s_nOpen;
}

namespace {

// The screen shows each pixel as 0xAARRGGBB, whatever the order of the
// platform's surface (CSurface): the browser's keeps red in the low byte.
std::uint32_t ScreenWord(std::uint32_t surface) {
#ifdef __EMSCRIPTEN__
  return (surface & 0xFF00FF00u) | (surface >> 16 & 0xFFu) | (surface & 0xFFu) << 16;
#else
  return surface;
#endif
}

}  // namespace

void CRecordedWindow::Resize(int width, int height) {
  // Checked before the casts below, which would turn -1 into a huge unsigned count.
  if (width < 0 || height < 0) throw std::logic_error("recording: negative client size");
  m_nWidth = width;
  m_nHeight = height;
  m_vBits.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Rebuilt after assign(), which may move the words and leave the old surface pointing at freed
  // memory.
  m_surface = CSurface(m_vBits.data(), width, height, width);
  // The screen shows the new size blank until something is drawn and presented.
  m_vScreen = m_vBits;
}

void CRecordedWindow::Present(const Rect& area) {
  // Only the area reaches the screen: what lies outside it, drawn or not,
  // stays as the screen showed it.
  const int left = std::max(area.left, 0);
  const int top = std::max(area.top, 0);
  const int right = std::min(area.right, m_nWidth);
  const int bottom = std::min(area.bottom, m_nHeight);
  for (int y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth);
    std::transform(m_vBits.begin() + static_cast<std::ptrdiff_t>(row + left),
                   m_vBits.begin() + static_cast<std::ptrdiff_t>(row + right),
                   m_vScreen.begin() + static_cast<std::ptrdiff_t>(row + left), ScreenWord);
  }
  ++m_record.presentations;
  m_record.presented.push_back(right > left && bottom > top ? Rect{left, top, right, bottom} : Rect{0, 0, 0, 0});
}

void CRecordedWindow::PresentPaint() { Present({0, 0, m_nWidth, m_nHeight}); }

void CRecordedWindow::EraseBackground() {
  std::fill(m_vBits.begin(), m_vBits.end(), 0);
  ++m_record.erases;
}

void CRecordedWindow::EraseIconBackground() {
  std::fill(m_vBits.begin(), m_vBits.end(), 0);
  ++m_record.iconErases;
}

// The handle is recorded but never dereferenced, so every icon, null included, draws the same
// marker square.
void CRecordedWindow::DrawIcon(int x, int y, IconHandle icon) {
  m_record.iconDraws.push_back({x, y, icon});
  for (int row = 0; row < recording::kIconSide; ++row) {
    for (int col = 0; col < recording::kIconSide; ++col) {
      m_surface.SetPixel(x + col, y + row, recording::kIconMarker);
    }
  }
}

CRecordedWindow& WindowOf(const CDialogBase& dlg) {
  // Every native window of this backend is a CRecordedWindow.
  auto* wnd = static_cast<CRecordedWindow*>(core::WindowOf(dlg));
  if (!wnd) throw std::logic_error("recording: the dialog has no window");
  return *wnd;
}
