// pelora_facts: writes the Python module through which the end-to-end,
// Wine, soak and benchmark harnesses know the program: the image area's
// margins, the picture's size and colours, the dialog templates with their
// controls in tab order, the resource ids and the string table. Every value
// is read from the program's own resources and renderer, so that none is
// written a second time in a harness.
//
// Usage: pelora_facts OUTPUT.py
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "draw_image.h"
#include "frame_buffer.h"
#include "platform/native_window.h"
#include "resource.h"
#include "resources.h"
#include "scene.h"
#include "triangle.h"

namespace {

// A Python string literal of UTF-8 text.
std::string PyString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed, so the tests below need the unsigned value: a UTF-8 byte such as
    // 0xE3 would otherwise be negative, pass as less than 0x20 and be escaped. In a Python str,
    // \xe3 is the character U+00E3 and not a byte, so the text would change. Bytes from 0x80 up
    // are therefore copied as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // An escape takes four characters and the terminating null; a newline becomes \x0a.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Dialog.buttons() in the generated module picks its controls by the ending "push button", so the
// names of both button kinds must keep it.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::DefPushButton: return "default push button";
    case ControlKind::PushButton: return "push button";
    case ControlKind::Icon: return "icon";
    case ControlKind::Text: return "text";
  }
  return "?";
}

// The bytes a colour is stored as in the frame buffer.
std::string ColourBytes(const Vector3& colour) {
  std::uint8_t pixel[PIXEL_BYTES] = {};
  ColorToBytes(pixel, colour);
  std::ostringstream out;
  // The braces turn each byte into an int; a stream would write a std::uint8_t as a character, 65
  // as the letter A.
  out << "(" << int{pixel[0]} << ", " << int{pixel[1]} << ", " << int{pixel[2]} << ")";
  return out.str();
}

// The pixels of the rendered picture that show the triangle.
int TrianglePixels() {
  InitScene();
  RenderImage();
  // The colour takes the same conversion as in ColourBytes, so the pixels counted are those whose
  // bytes equal the TRIANGLE_COLOUR written to the module.
  std::uint8_t triangle[PIXEL_BYTES] = {};
  ColorToBytes(triangle, kTriangleColor);
  const std::uint8_t* buf = GetImage();
  int count = 0;
  // The buffer is walked as one run of pixels, with no padding between rows.
  for (int i = 0; i < IMAGE_SIZE * IMAGE_SIZE; ++i) {
    const std::uint8_t* pixel = buf + i * PIXEL_BYTES;
    if (pixel[0] == triangle[0] && pixel[1] == triangle[1] && pixel[2] == triangle[2]) ++count;
  }
  return count;
}

// The id must be one that has a template, as the result of the lookup is dereferenced unchecked.
void WriteDialog(std::ostream& out, const char* name, int id) {
  const DialogTemplate& dlg = *FindDialogTemplate(id);
  // The values are positional: their order must match the field list of the Dialog namedtuple in
  // WriteModule.
  out << name << " = Dialog(" << dlg.id << ", " << PyString(dlg.caption) << ", " << dlg.cx << ", " << dlg.cy
      << ", " << PyString(dlg.fontFace) << ", " << dlg.fontPoints << ", (\n";
  for (const ControlTemplate& ctl : dlg.controls) {
    // The order here is that of the Control namedtuple's fields. The comma after each control
    // keeps the list a tuple even when there is just one.
    out << "    Control(" << ctl.id << ", " << PyString(KindName(ctl.kind)) << ", " << PyString(ctl.text) << ", "
        << ctl.x << ", " << ctl.y << ", " << ctl.cx << ", " << ctl.cy << ", "
        << ((ctl.style & kCtlTabStop) ? "True" : "False") << "),\n";
  }
  out << "))\n";
}

// Both macros write to a variable named out where they are used. #name gives the identifier
// itself, even when it is a macro, and (name) its value, so each id becomes a line of the form
// NAME = number.
#define PELORA_ID(name) out << #name " = " << (name) << "\n"
// Also needs a variable named language. The key is written without quotes, so Python looks it up
// as a name: PELORA_ID must have written that id earlier in the module.
#define PELORA_STRING(name) \
  out << "    " #name ": " << PyString(FindString(name, language)) << ",\n"

void WriteStrings(std::ostream& out, const char* name, unsigned language) {
  out << name << " = {\n";
  PELORA_STRING(IDS_ABOUTBOX);
  PELORA_STRING(IDS_PICTURE_PATTERN);
  PELORA_STRING(IDS_PICTURE_SCENE);
  PELORA_STRING(IDS_PICTURE_PATTERN_DESCRIPTION);
  PELORA_STRING(IDS_PICTURE_SCENE_DESCRIPTION);
  PELORA_STRING(IDS_PICTURE_SIZE);
  PELORA_STRING(IDS_APPICON_NAME);
  PELORA_STRING(IDS_SPOKEN_CANCEL);
  PELORA_STRING(IDS_SPOKEN_CLOSE);
  PELORA_STRING(IDS_SPOKEN_ABOUT_MENU);
  PELORA_STRING(IDS_SPOKEN_ABOUT_TITLE);
  out << "}\n";
}

// Python runs the module from top to bottom, which fixes the order here: the ids come before the
// string tables keyed by them, and the two namedtuples before the dialogs built from them.
void WriteModule(std::ostream& out) {
  out << R"("""What the harnesses know of the program, written by pelora_facts from the
program's resources, its display and its renderer when it is built: do not
edit."""

import collections

# The frame buffer's edge in pixels.
IMAGE_SIZE = )" << IMAGE_SIZE
      << R"(

# The client-area pixels kept clear around the image at DEFAULT_DPI; at
# other resolutions each is scaled by dpi / DEFAULT_DPI, halves rounded up.
DEFAULT_DPI = )" << kDefaultDpi
      << "\nMARGIN_LEFT = " << kImageMarginLeft << "\nMARGIN_TOP = " << kImageMarginTop
      << "\nMARGIN_RIGHT = " << kImageMarginRight << "\nMARGIN_BOTTOM = " << kImageMarginBottom
      << R"(

# The dialog font's base units (average letter width, line height) in
# pixels at DIALOG_FONT_EM pixels to the em (9 points at DEFAULT_DPI), as
# its stand-in IPAPGothic measures them.
DIALOG_FONT_EM = )" << kDialogFontEm
      << "\nDIALOG_BASE_UNITS = (" << kDialogBaseUnitX << ", " << kDialogBaseUnitY << ")"
      << R"(

# The bytes (red, green, blue) of the rendered picture's two colours, and
# how many of its pixels show the triangle.
TRIANGLE_COLOUR = )" << ColourBytes(kTriangleColor)
      << "\nBACKGROUND_COLOUR = " << ColourBytes(g_bgColor) << "\nTRIANGLE_PIXELS = " << TrianglePixels()
      << R"(

# Resource and command ids.
)";
  PELORA_ID(IDD_ABOUTBOX);
  PELORA_ID(IDD_RENDER_DIALOG);
  PELORA_ID(IDR_APPICON);
  PELORA_ID(IDC_RENDER);
  // The width holds for one value only, but std::hex stays set, so std::dec must follow or the ids
  // after this one would come out in hexadecimal without a prefix.
  out << "IDM_ABOUTBOX = 0x" << std::hex << std::setw(4) << std::setfill('0') << IDM_ABOUTBOX << std::dec << "\n";
  out << "IDOK = " << kIdOk << "\nIDCANCEL = " << kIdCancel << "\n";
  PELORA_ID(IDS_ABOUTBOX);
  PELORA_ID(IDS_PICTURE_PATTERN);
  PELORA_ID(IDS_PICTURE_SCENE);
  PELORA_ID(IDS_PICTURE_PATTERN_DESCRIPTION);
  PELORA_ID(IDS_PICTURE_SCENE_DESCRIPTION);
  PELORA_ID(IDS_PICTURE_SIZE);
  PELORA_ID(IDS_APPICON_NAME);
  PELORA_ID(IDS_SPOKEN_CANCEL);
  PELORA_ID(IDS_SPOKEN_CLOSE);
  PELORA_ID(IDS_SPOKEN_ABOUT_MENU);
  PELORA_ID(IDS_SPOKEN_ABOUT_TITLE);
  out << R"(
# The string table, UTF-8 texts by id: STRINGS in the resources' own
# language (Japanese), STRINGS_EN in English, which a user whose language is
# not Japanese reads.
)";
  WriteStrings(out, "STRINGS", kResourceLanguage);
  WriteStrings(out, "STRINGS_EN", kLanguageEnglish);
  out << R"(

# A control of a dialog template: its id (-1 when never addressed), kind
# and text, its place and size in dialog units, and whether Tab reaches it.
Control = collections.namedtuple("Control", "id kind text x y width height tab_stop")


class Dialog(collections.namedtuple("Dialog", "id caption width height font points controls")):
    """A dialog template: its client area in dialog units, its font, and
    its controls in creation and tab order."""

    def control(self, control_id):
        return next(c for c in self.controls if c.id == control_id)

    def buttons(self):
        """Its push buttons, in tab order."""
        return [c for c in self.controls if c.kind.endswith("push button")]


)";
  WriteDialog(out, "RENDER_DIALOG", IDD_RENDER_DIALOG);
  WriteDialog(out, "ABOUT_BOX", IDD_ABOUTBOX);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelora_facts OUTPUT.py\n";
    return 2;
  }
  // The whole module is composed in memory first, so the output file is not opened, and an earlier
  // one not emptied, until everything has been looked up and rendered.
  std::ostringstream module;
  WriteModule(module);
  // Binary mode keeps the line ends as \n on every platform.
  std::ofstream file(argv[1], std::ios::binary);
  file << module.str();
  // Closing flushes what is still buffered, and a failure there sets the stream's state. The test
  // below thus catches a failed open, write or flush alike; left to the destructor, a failed flush
  // would go unnoticed.
  file.close();
  if (!file) {
    std::cerr << "pelora_facts: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
