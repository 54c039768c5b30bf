// A window's drawing surface: an image of the client area in device pixels
// that the program draws into and the window shows over its background.
#pragma once

#include <QImage>
#include <QSize>

#include "platform/platform.h"

class QPainter;

class CQtSurface {
 public:
  explicit CQtSurface(QSize size);

  // A new, fully transparent image of that size in device pixels; no-op if
  // the size is the same. CSurface pointers handed out before stay valid.
  void Resize(QSize size);
  // Every pixel transparent again: the window background shows through.
  void Clear();
  // Every pixel opaque in that colour.
  void Fill(const QColor& color);
  void DrawImage(int x, int y, const QImage& image);

  // Draws the surface at the painter's origin, one surface pixel per device
  // pixel of a painter with that device pixel ratio.
  void PresentTo(QPainter& painter, qreal ratio) const;

  // The program's view of the pixels; the same object for the surface's
  // whole life.
  CSurface* Dc() { return &m_dc; }
  QSize Size() const { return m_image.size(); }

 private:
  void Attach();

  QImage m_image;  // ARGB32 premultiplied, device pixels; never shared, as
                   // m_dc writes into its buffer directly
  CSurface m_dc;
};
