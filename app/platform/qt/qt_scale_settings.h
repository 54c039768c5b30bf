// The scale settings Qt takes from the environment, checked before it
// starts: a factor Qt would take and still leave the dialog unusable (too
// small to see, or larger than any screen) or one it would drop without a
// word is named instead.
#pragma once

#include <QString>

// The usable range of a scale factor. At half size the 9-point dialog
// font is 6 pixels high, about the least that can be read; at eight times
// the dialog is 4,568 pixels wide, wider than all but the largest screens.
// Beyond these the window shrinks towards nothing (at 0 Qt maps none at
// all, at 0.01 it is 6 x 4 pixels) or grows towards the 32,767 pixels an
// X11 window ends at.
constexpr double kMinScaleFactor = 0.5;
constexpr double kMaxScaleFactor = 8.0;

// Returns why the scale settings cannot be used, naming the first variable
// that is wrong and its value ("QT_SCALE_FACTOR=0: a scale factor is a
// number from 0.5 to 8"), or an empty string when every one can be. Read:
// QT_SCALE_FACTOR (a number), QT_SCREEN_SCALE_FACTORS (factors separated
// by ';', each alone or as SCREEN=FACTOR) and QT_FONT_DPI (a whole number
// of dots per inch, the range above times 96). An unset or empty variable
// is not a setting.
QString UnusableScaleSetting();
