/*
 * Turns a dialog's resource table into the in-memory extended template that the dialog manager
 * parses. BuildDialogTemplate() writes the header, font and controls strictly in sequence through
 * a writer that appends 16-bit words, since the format has no field offsets and a missing or extra
 * word shifts everything after it. Two style translators map the program's flags to the system's
 * bits, and the finished words are moved out to the caller.
 */
#include "win32_dialog_template.h"

#include <string>

#include "win32_text.h"

namespace {

// The predefined window classes, by the ordinals templates name them with.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

class CTemplateWriter {
 public:
  void Word(WORD w) { m_words.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  // Negative values keep their two's complement bits: -1 is written as 0xFFFF.
  void Short(int v) { Word(static_cast<WORD>(static_cast<short>(v))); }
  // A null-terminated UTF-16 string.
  void Text(std::string_view utf8) {
    for (wchar_t c : Utf16(utf8)) Word(static_cast<WORD>(c));
    Word(0);
  }
  // A resource or class named by number.
  void Ordinal(WORD ordinal) {
    Word(0xFFFF);
    Word(ordinal);
  }
  // Counts from the template's start: the header's 18 fixed words plus 13 of caption and font name
  // make 31, so one zero word pads to 32.
  void AlignToDword() {
    if (m_words.size() % 2) Word(0);
  }
  std::vector<WORD> Take() { return std::move(m_words); }

 private:
  std::vector<WORD> m_words;
};

DWORD ControlWindowStyle(const ControlTemplate& ctl) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (ctl.style & kCtlTabStop) style |= WS_TABSTOP;
  switch (ctl.kind) {
    case ControlKind::DefPushButton:
      return style | BS_DEFPUSHBUTTON;
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case ControlKind::Icon:
      return style | SS_ICON;
    case ControlKind::Text:
      // Without SS_NOPREFIX a static control takes "&" as a mnemonic prefix and does not show it.
      return style | SS_LEFT | (ctl.style & kCtlNoPrefix ? SS_NOPREFIX : 0);
  }
  return style;
}

bool IsButton(ControlKind kind) { return kind == ControlKind::DefPushButton || kind == ControlKind::PushButton; }

}  // namespace

DWORD DialogWindowStyle(unsigned style) {
  // Unconditional because BuildDialogTemplate() always writes the font fields; without this bit
  // they would be read as the first control.
  DWORD ws = DS_SETFONT;
  if (style & kDlgPopup) ws |= WS_POPUP;
  if (style & kDlgVisible) ws |= WS_VISIBLE;
  if (style & kDlgCaption) ws |= WS_CAPTION;
  if (style & kDlgSysMenu) ws |= WS_SYSMENU;
  if (style & kDlgSizeBorder) ws |= WS_THICKFRAME;
  if (style & kDlgModalFrame) ws |= DS_MODALFRAME;
  if (style & kDlgMinimizeBox) ws |= WS_MINIMIZEBOX;
  if (style & kDlgMaximizeBox) ws |= WS_MAXIMIZEBOX;
  return ws;
}

DWORD DialogExStyle(unsigned style) { return style & kDlgAppWindow ? WS_EX_APPWINDOW : 0; }

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& tpl) {
  CTemplateWriter w;
  w.Word(1);       // dlgVer
  w.Word(0xFFFF);  // signature: the extended form
  w.Dword(0);      // helpID
  w.Dword(DialogExStyle(tpl.style));
  w.Dword(DialogWindowStyle(tpl.style));
  // Must equal the number of control records the loop below writes.
  w.Word(static_cast<WORD>(tpl.controls.size()));
  w.Short(tpl.x);
  w.Short(tpl.y);
  w.Short(tpl.cx);
  w.Short(tpl.cy);
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(tpl.caption);
  w.Word(static_cast<WORD>(tpl.fontPoints));
  w.Word(FW_NORMAL);
  w.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, then the character set
  w.Text(tpl.fontFace);

  for (const ControlTemplate& ctl : tpl.controls) {
    w.AlignToDword();
    w.Dword(0);  // helpID
    w.Dword(0);  // exStyle
    w.Dword(ControlWindowStyle(ctl));
    w.Short(ctl.x);
    w.Short(ctl.y);
    w.Short(ctl.cx);
    w.Short(ctl.cy);
    w.Dword(static_cast<DWORD>(ctl.id));  // -1, never addressed, as 0xFFFFFFFF
    w.Ordinal(IsButton(ctl.kind) ? kButtonClass : kStaticClass);
    if (ctl.kind == ControlKind::Icon) {
      w.Ordinal(static_cast<WORD>(ctl.resourceId));  // loaded by the dialog manager
    } else {
      w.Text(ctl.text);
    }
    w.Word(0);  // no creation data
  }
  return w.Take();
}
