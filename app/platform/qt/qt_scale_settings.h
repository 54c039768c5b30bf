// The scale settings Qt takes from the environment, checked before it
// starts: a factor Qt would take and still leave the dialog unusable (too
// small to see, or larger than any screen) or one it would drop without a
// word is named instead.
#pragma once

#include <QString>

#include "platform/native_window.h"

// Returns why the scale settings cannot be used, naming the first variable
// that is wrong and its value ("QT_SCALE_FACTOR=0: a scale factor is a
// number from 0.5 to 8"), or an empty string when every one can be. Read:
// QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS (factors separated by ';',
// each alone or as SCREEN=FACTOR), each factor from kMinScale to
// kMaxScale, and QT_FONT_DPI (a whole number of dots per inch, that range
// times 96). Beyond it the window shrinks towards nothing (at 0 Qt maps
// none at all) or grows towards the 32,767 pixels an X11 window ends at.
// An unset or empty variable is not a setting.
QString UnusableScaleSetting();

// After the toolkit has started, with its screens: why the scale of a
// screen cannot be used, when one lies outside kMinScale to kMaxScale
// although each setting alone is usable (QT_SCALE_FACTOR times a screen's
// factor, QT_FONT_DPI with a factor, Xft.dpi, which no check above reads).
// The line names the settings that make it and their values
// ("Xft.dpi=10000: the scale 104.17 it gives is not from 0.5 to 8"); empty
// when every screen's scale is usable.
QString UnusableScreenScale();
