// What a window shows, and what the image area of the render dialog should
// show, for comparing pictures pixel by pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

// The square DrawImage fills in a client area of that size.
QRect ImageSquare(QSize client);

// The colour DrawImage gives the client pixel (x, y) inside a square of
// side s: the frame buffer pixel under the pixel's top-left corner.
QRgb SourceColor(int x, int y, int s);

// What is on the screen now: the window's presented pixels, taken without
// painting it again (at a device pixel ratio of 1).
QImage OnScreen(QWidget& window);
// The window painted afresh, at its device pixel ratio.
QImage Grabbed(QWidget& window);

// Pixels inside `square` of a logical-pixel picture that differ from the
// frame buffer as DrawImage samples it; the first few described in *where.
int CountImageMismatches(const QImage& picture, QRect square, QString* where);
// Pixels of the picture outside `square` that are not `background`,
// the buttons' column (x < left) excluded.
int CountForeignOutside(const QImage& picture, QRect square, int left, QRgb background);

// The push button of that window with that text; nullptr if none.
QPushButton* FindButton(QWidget& window, const QString& text);
