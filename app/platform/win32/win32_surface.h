// The drawing surface of a Win32 dialog: a 32-bit top-down DIB section of
// the client size, selected into a memory DC. The program draws into its
// bits; one BitBlt puts them on the screen.
//
// The DIB holds what the client area shows: it starts as the window's
// background, a paint message erases only what it repaints, and when the
// client size changes the new DIB keeps what the old one held where the two
// overlap. So putting the whole DIB on the screen changes only what was
// drawn since, as drawing on the screen itself would, and what a larger
// square left beside a smaller one stays until the system repaints there.
#pragma once

#include "win32_windows.h"

#include <cstdint>

#include "platform/platform.h"

class CWin32Surface {
 public:
  CWin32Surface() = default;
  ~CWin32Surface();
  CWin32Surface(const CWin32Surface&) = delete;
  CWin32Surface& operator=(const CWin32Surface&) = delete;

  // The surface for a client area of that size, unless it has that size
  // already: the DIB is kept while the size fits within it and needs at
  // least 1 / kSurfaceSlack of it (SurfaceCapacity()), and made anew past
  // it or below that; false if the system has no memory for it.
  bool Resize(int width, int height, std::uint32_t background);

  CSurface& Dc() { return m_surface; }
  HDC MemoryDc() const { return m_hdc; }
  int Width() const { return m_surface.Width(); }
  int Height() const { return m_surface.Height(); }

  // Copies the part of the DIB within `rect` to the same place in `hdc`,
  // a DC of the window's client area, in one BitBlt. The DC must leave out
  // the window's controls: a dialog does not clip its children, and the
  // blit would cover the buttons, which do not repaint afterwards outside a
  // paint message.
  void Blit(HDC hdc, const RECT& rect) const;

 private:
  void Release();

  HDC m_hdc = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  std::uint32_t* m_pWords = nullptr;  // the DIB's bits, m_nCapacityWidth a row
  int m_nCapacityWidth = 0;
  int m_nCapacityHeight = 0;
  CSurface m_surface{nullptr, 0, 0, 0};
};
