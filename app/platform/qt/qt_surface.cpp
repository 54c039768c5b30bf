#include "qt_surface.h"

#include <QPainter>

CQtSurface::CQtSurface(QSize size) : m_dc(nullptr, 0, 0, 0) { Resize(size); }

void CQtSurface::Resize(QSize size) {
  size = size.expandedTo(QSize(0, 0));
  if (!m_image.isNull() && m_image.size() == size) return;
  m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  Clear();
}

void CQtSurface::Attach() {
  // CSurface writes whole 0xAARRGGBB words; the stride is in words. Called
  // after anything that may have given the image a new buffer.
  m_dc = CSurface(m_image.isNull() ? nullptr : reinterpret_cast<std::uint32_t*>(m_image.bits()),
                  m_image.width(), m_image.height(), static_cast<int>(m_image.bytesPerLine() / 4));
}

void CQtSurface::Clear() {
  m_image.fill(Qt::transparent);
  Attach();
}

void CQtSurface::Fill(const QColor& color) {
  QColor opaque = color;
  opaque.setAlpha(255);
  m_image.fill(opaque);
  Attach();
}

void CQtSurface::DrawImage(int x, int y, const QImage& image) {
  if (m_image.isNull() || image.isNull()) return;
  {
    QPainter painter(&m_image);
    painter.drawImage(x, y, image);
  }
  Attach();
}

void CQtSurface::PresentTo(QPainter& painter, qreal ratio) const {
  if (m_image.isNull()) return;
  // Device pixels to device pixels: at a fractional ratio the target's
  // logical size is fractional too, and nothing is resampled.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(0, 0, m_image.width() / ratio, m_image.height() / ratio), m_image,
                    QRectF(m_image.rect()));
}
