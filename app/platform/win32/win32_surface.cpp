#include "win32_surface.h"

#include <algorithm>
#include <cstring>

#include "platform/native_window.h"

CWin32Surface::~CWin32Surface() { Release(); }

void CWin32Surface::Release() {
  if (m_hdc) {
    SelectObject(m_hdc, m_hOldBitmap);
    DeleteDC(m_hdc);
  }
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hdc = nullptr;
  m_hBitmap = nullptr;
  m_hOldBitmap = nullptr;
  m_pWords = nullptr;
  m_nCapacityWidth = m_nCapacityHeight = 0;
}

bool CWin32Surface::Resize(int width, int height, std::uint32_t background) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (m_hdc && width == Width() && height == Height()) return true;
  // What the old size held, where the two overlap, stays.
  const int keepWidth = std::min(width, Width());
  const int keepHeight = std::min(height, Height());

  const PixelSize capacity = SurfaceCapacity({m_nCapacityWidth, m_nCapacityHeight}, {width, height});
  if (capacity.width != m_nCapacityWidth || capacity.height != m_nCapacityHeight) {
    // Past the DIB, or too small a part of it: a new one, with what the old
    // one shows copied over.
    const int capWidth = capacity.width;
    const int capHeight = capacity.height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = capWidth;
    info.bmiHeader.biHeight = -capHeight;  // negative: top-down, row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC hdc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!hdc) {
      if (bitmap) DeleteObject(bitmap);
      return false;
    }
    auto* words = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < keepHeight; ++y) {
      std::memcpy(words + static_cast<std::size_t>(y) * capWidth, m_surface.Row(y),
                  static_cast<std::size_t>(keepWidth) * sizeof(std::uint32_t));
    }
    Release();
    m_hBitmap = bitmap;
    m_hdc = hdc;
    m_hOldBitmap = SelectObject(m_hdc, m_hBitmap);
    m_pWords = words;
    m_nCapacityWidth = capWidth;
    m_nCapacityHeight = capHeight;
  }

  // Within the DIB the rows keep their place: only what the old size did
  // not cover is made background, whatever a larger size left there.
  m_surface = CSurface(m_pWords, width, height, m_nCapacityWidth);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = m_surface.Row(y);
    const int from = y < keepHeight ? keepWidth : 0;
    std::fill(row + from, row + width, background);
  }
  return true;
}

void CWin32Surface::Blit(HDC hdc, const RECT& rect) const {
  if (!m_hdc) return;
  const int right = std::min<int>(rect.right, Width());
  const int bottom = std::min<int>(rect.bottom, Height());
  if (right > rect.left && bottom > rect.top) {
    BitBlt(hdc, rect.left, rect.top, right - rect.left, bottom - rect.top, m_hdc, rect.left, rect.top, SRCCOPY);
  }
}
