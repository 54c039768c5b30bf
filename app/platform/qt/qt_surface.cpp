#include "qt_surface.h"

#include <QPainter>
#include <QTransform>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/native_window.h"

namespace {

// A PutImage request's fixed part, in the 4-byte units of a request's length.
constexpr std::size_t kPutImageHeaderWords = sizeof(xcb_put_image_request_t) / 4;

std::size_t PageRounded(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

CQtSurface::~CQtSurface() {
  m_image = QImage();
  if (m_pWords) munmap(m_pWords, m_nReserved);
}

bool CQtSurface::Resize(QSize size, QRgb background) {
  const PixelSize bounded = SurfaceBound({size.width(), size.height()});
  size = QSize(bounded.width, bounded.height);
  if (m_pWords && m_image.size() == size) return true;
  if (size == m_failedSize) return false;  // asked again for what did not fit: tried at the next size
  // Rows one after the other, so that a size needs a run of words from the
  // start, and what lies past that run can go back to the system.
  const std::size_t need = std::max<std::size_t>(
      static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * sizeof(std::uint32_t),
      sizeof(std::uint32_t));
  if (need > m_nReserved) {
    // Address space for kSurfaceSlack times the size, from the system's
    // pages rather than the heap's, so that what is given back leaves the
    // process (glibc keeps a freed block this large for later). Pages come
    // into memory only as they are first written. Had first, so that
    // where there is none the surface stays as it was.
    const std::size_t reserve = PageRounded(need * kSurfaceSlack);
    void* pages = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
      m_failedSize = size;
      return false;
    }
    // In pages of the base size, so that the bound holds page by page: a
    // huge page would bring 2 MB into memory for one word written.
    madvise(pages, reserve, MADV_NOHUGEPAGE);
    m_image = QImage();
    if (m_pWords) munmap(m_pWords, m_nReserved);
    m_pWords = static_cast<std::uint32_t*>(pages);
    m_nReserved = reserve;
    m_nResident = 0;
  } else if (m_nResident > PageRounded(need * kSurfaceSlack)) {
    // The size needs less than 1 / kSurfaceSlack of what earlier sizes
    // wrote: the pages past it go back. Within that bound they stay, so the
    // small shrinks and grows of a drag touch memory that is there.
    const std::size_t keep = PageRounded(need);
    madvise(reinterpret_cast<char*>(m_pWords) + keep, m_nResident - keep, MADV_DONTNEED);
    m_nResident = keep;
  }
  m_failedSize = QSize();
  m_nResident = std::max(m_nResident, PageRounded(need));
  const int stride = size.width();
  m_image = QImage(reinterpret_cast<uchar*>(m_pWords), size.width(), size.height(),
                   static_cast<qsizetype>(stride) * 4, QImage::Format_RGB32);
  m_dc = CSurface(m_pWords, size.width(), size.height(), stride);
  Fill(background);
  return true;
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

void CQtSurface::CopyTo(QImage& target, const QRegion& area) const {
  if (m_image.isNull()) return;
  QPainter painter(&target);
  const qreal ratio = target.devicePixelRatio();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& part : area) painter.drawImage(part.topLeft(), m_image, part);
}

void CQtSurface::PutBand(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc, const QRect& band,
                         std::vector<std::uint32_t>& words) const {
  words.resize(static_cast<std::size_t>(band.width()) * static_cast<std::size_t>(band.height()));
  for (int y = 0; y < band.height(); ++y) {
    std::copy_n(m_dc.Row(band.top() + y) + band.left(), band.width(),
                words.begin() + static_cast<std::ptrdiff_t>(y) * band.width());
  }
  xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(band.width()),
                static_cast<std::uint16_t>(band.height()), static_cast<std::int16_t>(band.left()),
                static_cast<std::int16_t>(band.top()), 0, m_nX11Depth,
                static_cast<std::uint32_t>(words.size() * sizeof(std::uint32_t)),
                reinterpret_cast<const std::uint8_t*>(words.data()));
}

void CQtSurface::PutToX11Window(xcb_connection_t* connection, std::uint32_t window, const QRegion& area) {
  if (m_image.isNull()) return;
  // In the window's own depth, 32 bits a pixel as the surface has them. The
  // window's depth stays for its life: asked once.
  if (window != m_nX11Window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry) return;
    m_nX11Window = window;
    m_nX11Depth = geometry->depth;
    std::free(geometry);
  }
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, window, 0, nullptr);
  // No request may pass the server's limit (in 4-byte units, with
  // BIG-REQUESTS where the server has it): a longer one breaks the
  // connection. Each rectangle goes in bands of whole rows, and a row
  // longer than one request allows in pieces of it.
  const std::size_t maxWords = std::max<std::size_t>(
      xcb_get_maximum_request_length(connection), kPutImageHeaderWords + 1) - kPutImageHeaderWords;
  std::vector<std::uint32_t> words;
  for (const QRect& part : area & m_image.rect()) {
    const int bandWidth = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(part.width()), maxWords));
    const int bandHeight = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(part.height()), maxWords / static_cast<std::size_t>(bandWidth)));
    for (int top = part.top(); top <= part.bottom(); top += bandHeight) {
      for (int left = part.left(); left <= part.right(); left += bandWidth) {
        PutBand(connection, window, gc, QRect(left, top, bandWidth, bandHeight) & part, words);
      }
    }
  }
  xcb_free_gc(connection, gc);
  xcb_flush(connection);
}
