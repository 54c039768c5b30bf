#include "qt_surface.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "platform/native_window.h"

void CQtSurface::Resize(QSize size, QRgb background) {
  size = size.expandedTo(QSize(0, 0));
  if (m_pWords && m_image.size() == size) return;
  const PixelSize held = m_pWords ? PixelSize{m_capacity.width(), m_capacity.height()} : PixelSize{0, 0};
  const PixelSize capacity = SurfaceCapacity(held, {size.width(), size.height()});
  if (capacity.width != held.width || capacity.height != held.height) {
    // Left uninitialised: only the rows filled below are touched. The old
    // memory goes first, so the two are never held at once.
    m_pWords.reset();
    m_capacity = QSize(capacity.width, capacity.height);
    m_pWords.reset(new std::uint32_t[static_cast<std::size_t>(capacity.width) *
                                     static_cast<std::size_t>(capacity.height)]);
  }
  const int stride = m_capacity.width();
  m_image = QImage(reinterpret_cast<uchar*>(m_pWords.get()), size.width(), size.height(),
                   static_cast<qsizetype>(stride) * 4, QImage::Format_RGB32);
  m_dc = CSurface(m_pWords.get(), size.width(), size.height(), stride);
  Fill(background);
}

void CQtSurface::Fill(QRgb color) {
  const std::uint32_t word = 0xFF000000u | color;
  for (int y = 0; y < m_dc.Height(); ++y) std::fill_n(m_dc.Row(y), m_dc.Width(), word);
}

void CQtSurface::DrawImage(int x, int y, const QImage& image) {
  if (m_image.isNull() || image.isNull()) return;
  QPainter painter(&m_image);  // into m_pWords: the image does not own them
  painter.drawImage(x, y, image);
}

void CQtSurface::PresentTo(QPainter& painter, qreal ratio) const {
  if (m_image.isNull()) return;
  // Device pixels to device pixels: the painter's own scaling undone, so
  // that at any ratio the raster engine sees no transform and copies the
  // rows the paint region covers, where a scaled target would have it
  // resample every pixel.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), m_image);
}
