// A window icon put on an X11 window straight from the icon's pictures.
// Qt's own (QWindow::setIcon()) keeps a pixmap of each picture for the
// window's life and builds the property's value in a list that grows as
// it goes, half a megabyte and more at the window's start for the seven
// pictures of the program's icon.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

// The value of _NET_WM_ICON for the pictures, in their order: each one's
// width and height, then its pixels as plain 0xAARRGGBB words, the same
// words Qt's X11 platform makes of a QIcon of the same pictures.
std::vector<std::uint32_t> NetWmIconValue(const std::vector<QImage>& pictures);

// Sets the window's _NET_WM_ICON to the pictures, in their order, each
// converted from premultiplied pixels to the property's plain 0xAARRGGBB
// words as Qt's X11 platform converts it (NetWmIconValue()); deletes the
// property where there are none. An icon longer than one request can carry
// is not set; returns false then.
bool PutX11WindowIcon(xcb_connection_t* connection, std::uint32_t window, const std::vector<QImage>& pictures);
