// A window's drawing surface: an opaque image of the client area in device
// pixels that the program draws into and the window shows as it is.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/native_window.h"
#include "platform/platform.h"

class QPainter;
struct xcb_connection_t;

class CQtSurface {
 public:
  CQtSurface() = default;
  ~CQtSurface();
  CQtSurface(const CQtSurface&) = delete;
  CQtSurface& operator=(const CQtSurface&) = delete;

  // The surface at that size in device pixels, within SurfaceBound(), every
  // pixel the background colour; no-op if the size is the same. The memory
  // earlier sizes used stays while the size needs at least 1 / kSurfaceSlack
  // of it, so the small shrinks and grows of a drag allocate nothing, and is
  // given back below that: the surface never holds more than kSurfaceSlack
  // times what its size needs. CSurface pointers handed out before stay
  // valid. False when the system has no memory for it: the surface stays
  // as it was, and is tried again when a size other than that one is asked.
  bool Resize(QSize size, QRgb background);
  // Every pixel opaque in that colour.
  void Fill(QRgb color);
  void DrawImage(int x, int y, const QImage& image);

  // Draws the surface at the painter's origin, one surface pixel per device
  // pixel of a painter with that device pixel ratio, as a copy of the rows:
  // the surface is in the format the window's own pixels have (opaque
  // 0xFFRRGGBB words) and nothing is resampled at any ratio.
  void PresentTo(QPainter& painter, qreal ratio) const;
  // Copies the surface's pixels within `area` into the same place of
  // `target`, an image of the window's device pixels.
  void CopyTo(QImage& target, const QRegion& area) const;
  // Puts the surface's pixels within `area` into the same place of an X11
  // window of the surface's size, on that connection.
  void PutToX11Window(xcb_connection_t* connection, std::uint32_t window, const QRegion& area);

  // The program's view of the pixels; the same object for the surface's
  // whole life.
  CSurface* Dc() { return &m_dc; }
  QSize Size() const { return m_image.size(); }

 private:
  // One PutImage request of the surface's pixels within `band`, through
  // `words`, which it reuses.
  void PutBand(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc, const QRect& band,
               std::vector<std::uint32_t>& words) const;

  // Size().width() words a row, in pages of their own (see Resize()): of
  // the m_nReserved bytes mapped, at most the first m_nResident are in
  // memory.
  std::uint32_t* m_pWords = nullptr;
  std::size_t m_nReserved = 0;
  std::size_t m_nResident = 0;
  QImage m_image;  // RGB32 over m_pWords, never detached from it
  CSurface m_dc{nullptr, 0, 0, 0};
  QSize m_failedSize;  // the size Resize() last found no memory for, until one fits
  // The X11 window PutToX11Window() last put pixels into, and its depth.
  std::uint32_t m_nX11Window = 0;
  std::uint8_t m_nX11Depth = 0;
};
