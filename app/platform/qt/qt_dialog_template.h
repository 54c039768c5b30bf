// Turning a dialog template into Qt widgets: the font, dialog units, the
// window flags and the controls.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <Qt>

#include "qt_icon.h"
#include "resources.h"

class QWidget;

// The dialog's base units in pixels, as the dialog manager measures them.
struct DialogUnits {
  int baseX;  // the font's average character width
  int baseY;  // the font's height
};

// The template's font, with fallbacks that have the same glyphs: the
// half-width katakana need a Japanese face, and left to itself Qt would fall
// back to a fixed-width one.
QFont DialogFont(const DialogTemplate& tpl);

// The base units as the dialog manager measures them: a quarter of the
// average width of the 52 Latin letters, an eighth of the line height.
// Where the font has no glyph for a letter (no font installed, or none
// that fontconfig lists), Qt would draw empty boxes far wider than letters,
// and the button column would reach into the image: the base is then
// FallbackDialogUnits at the font's size in pixels at logicalDpi (the
// widget's, by which Qt sizes its fonts).
DialogUnits MeasureDialogUnits(const QFont& font, int logicalDpi);

// The base units of the template's usual face at that pixel size (the
// em), so that without fonts the dialog is laid out as with them.
DialogUnits FallbackDialogUnits(int pixelSize);

QRect ToPixels(const DialogUnits& units, int x, int y, int cx, int cy);

// Window flags for the template's style: a top-level application window
// (listed in the task list) for kDlgAppWindow or when there is no owner,
// an owned dialog otherwise; title, window menu and close box as the style
// says, minimise and maximise buttons only where it asks for them.
Qt::WindowFlags DialogWindowFlags(unsigned style, bool owned);

// Creates the control as a child of `parent` at its place in pixels.
// Push buttons are tab stops and ignore right clicks; static texts show
// "&" literally with kCtlNoPrefix and drop access-key markers otherwise; an
// icon control is the icon's size (IconPixmap at the parent's scale).
QWidget* CreateControl(const ControlTemplate& ctl, const DialogUnits& units, QWidget* parent);

// CreateControl() in two steps, for a window that makes its controls
// before its font is measured: the control made, not yet placed; then put
// at its place.
QWidget* MakeControl(const ControlTemplate& ctl, QWidget* parent);
void PlaceControl(QWidget* widget, const ControlTemplate& ctl, const DialogUnits& units);

// Gives a widget that shows `caption` (a window's title or a button's text,
// "&" and all) what a screen reader is to say of it where the caption is
// written in Japanese (core::SpeechOfCaption): an accessible description
// beside the caption, or an accessible name in its place.
void SetCaptionSpeech(QWidget* widget, std::string_view caption);

// What an icon control shows at device-pixel ratio `ratio`: the icon's
// 32 x 32 picture at 1 (and below), and at a larger ratio the picture of the
// design with as many device pixels, not the 32 pixel one scaled up; either
// way 32 x 32 in the dialog's own pixels.
QPixmap IconPixmap(const IconResource& icon, qreal ratio);

// A static text as shown: "&&" gives "&", a single "&" marks an access key
// and is dropped; with kCtlNoPrefix the text is shown as it stands.
QString StaticText(std::string_view text, unsigned style);
