#include "qt_surface.h"

#include <QPainter>
#include <QTransform>
#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "platform/native_window.h"

CQtSurface::~CQtSurface() {
  m_image = QImage();
  Free();
}

void CQtSurface::Free() {
  if (m_pWords) munmap(m_pWords, m_nBytes);
  m_pWords = nullptr;
  m_nBytes = 0;
}

void CQtSurface::Resize(QSize size, QRgb background) {
  size = size.expandedTo(QSize(0, 0));
  if (m_pWords && m_image.size() == size) return;
  const PixelSize held = m_pWords ? PixelSize{m_capacity.width(), m_capacity.height()} : PixelSize{0, 0};
  const PixelSize capacity = SurfaceCapacity(held, {size.width(), size.height()});
  if (capacity.width != held.width || capacity.height != held.height) {
    // Pages of its own, not the heap's, so that memory given back leaves
    // the process: glibc keeps a freed block this large for later and
    // raises its threshold for mapping blocks to past it. Left
    // uninitialised: only the rows filled below are touched. The old memory
    // goes first, so the two are never held at once.
    Free();
    const std::size_t bytes = static_cast<std::size_t>(capacity.width) *
                              static_cast<std::size_t>(capacity.height) * sizeof(std::uint32_t);
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
      m_capacity = QSize();
      m_image = QImage();
      m_dc = CSurface(nullptr, 0, 0, 0);
      throw std::bad_alloc();
    }
    m_pWords = static_cast<std::uint32_t*>(pages);
    m_nBytes = bytes;
    m_capacity = QSize(capacity.width, capacity.height);
  }
  const int stride = m_capacity.width();
  m_image = QImage(reinterpret_cast<uchar*>(m_pWords), size.width(), size.height(),
                   static_cast<qsizetype>(stride) * 4, QImage::Format_RGB32);
  m_dc = CSurface(m_pWords, size.width(), size.height(), stride);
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
