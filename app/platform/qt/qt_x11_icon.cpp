#include "qt_x11_icon.h"

#include <QPixmap>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The words ChangeProperty takes before its data.
constexpr std::size_t kChangePropertyHeaderWords = 6;

xcb_atom_t NetWmIconAtom(xcb_connection_t* connection) {
  // Atoms stay for the server's life: asked once.
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom == XCB_ATOM_NONE) {
    static constexpr char kName[] = "_NET_WM_ICON";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (reply) {
      atom = reply->atom;
      std::free(reply);
    }
  }
  return atom;
}

}  // namespace

std::vector<std::uint32_t> NetWmIconValue(const std::vector<QImage>& pictures) {
  std::size_t total = 0;
  for (const QImage& picture : pictures) total += 2 + static_cast<std::size_t>(picture.width()) * picture.height();
  // Each picture's width and height, then its pixels, rows top to bottom.
  std::vector<std::uint32_t> value;
  value.reserve(total);
  for (const QImage& picture : pictures) {
    const int width = picture.width();
    const int height = picture.height();
    value.push_back(static_cast<std::uint32_t>(width));
    value.push_back(static_cast<std::uint32_t>(height));
    if (picture.format() == QImage::Format_ARGB32_Premultiplied) {
      // Premultiplied pixels (the icon's) are what Qt's pixmap of the
      // picture holds, and QImage::convertToFormat() makes them plain (its
      // rounding is not qUnpremultiply()'s): a row at a time, rather than
      // through a pixmap and a converted copy of each picture.
      for (int y = 0; y < height; ++y) {
        const QImage row(picture.constScanLine(y), width, 1, QImage::Format_ARGB32_Premultiplied);
        const QImage plain = row.convertToFormat(QImage::Format_ARGB32);
        const auto* words = reinterpret_cast<const std::uint32_t*>(plain.constScanLine(0));
        value.insert(value.end(), words, words + width);
      }
    } else {
      // Any other picture goes Qt's own way, through a pixmap of it.
      const QImage plain = QPixmap::fromImage(picture).toImage().convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < height; ++y) {
        const auto* words = reinterpret_cast<const std::uint32_t*>(plain.constScanLine(y));
        value.insert(value.end(), words, words + width);
      }
    }
  }
  return value;
}

bool PutX11WindowIcon(xcb_connection_t* connection, std::uint32_t window, const std::vector<QImage>& pictures) {
  const xcb_atom_t atom = NetWmIconAtom(connection);
  if (atom == XCB_ATOM_NONE) return false;
  if (pictures.empty()) {
    xcb_delete_property(connection, window, atom);
    xcb_flush(connection);
    return true;
  }
  const std::vector<std::uint32_t> value = NetWmIconValue(pictures);
  // A request past the server's limit would break the connection.
  if (value.size() > xcb_get_maximum_request_length(connection) - kChangePropertyHeaderWords) return false;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32,
                      static_cast<std::uint32_t>(value.size()), value.data());
  xcb_flush(connection);
  return true;
}
