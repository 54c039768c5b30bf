// The dialogs' font: the templates' face where the system has it, else one
// that has every character of the dialogs' texts, so that none shows as an
// empty box. The test's Wine prefix maps the templates' face to a Japanese
// font, so the fallback is asked for by a face no system has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_driver.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"
#include "win32_dialog_fixture.h"
#include "win32_dialog_font.h"
#include "win32_driver.h"
#include "win32_text.h"

namespace {

int CALLBACK TakeFirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  if (font->lfFaceName[0] == L'@') return 1;
  *reinterpret_cast<std::wstring*>(param) = font->lfFaceName;
  return 0;
}

// Every text the two dialogs show: captions and controls.
std::vector<std::wstring> DialogTexts() {
  std::vector<std::wstring> texts;
  for (int id : {IDD_RENDER_DIALOG, IDD_ABOUTBOX}) {
    const DialogTemplate& tpl = *FindDialogTemplate(id);
    texts.push_back(Utf16(tpl.caption));
    for (const ControlTemplate& ctl : tpl.controls) {
      if (!ctl.text.empty()) texts.push_back(Utf16(ctl.text));
    }
  }
  return texts;
}

// The characters of `text` that the font selected into dc has no glyph for.
std::wstring Missing(HDC dc, const std::wstring& text) {
  std::vector<WORD> glyphs(text.size());
  EXPECT_EQ(GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS),
            text.size());
  std::wstring missing;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (glyphs[i] == 0xFFFF) missing += text[i];
  }
  return missing;
}

TEST(DialogFont, TheTemplatesFaceWhereTheSystemHasIt) {
  std::wstring present;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, TakeFirstFace, reinterpret_cast<LPARAM>(&present), 0);
  ReleaseDC(nullptr, dc);
  ASSERT_FALSE(present.empty()) << "the system lists no font";
  EXPECT_EQ(DialogFontFace(Utf8(present)), Utf8(present));
}

TEST(DialogFont, AMissingFaceGivesOneWithEveryCharacterOfTheDialogs) {
  const std::string wanted = "Pelora No Such Face";
  const std::string face = DialogFontFace(wanted);
  ASSERT_NE(face, wanted) << "no Japanese font on this system: install fonts-ipafont-gothic";

  LOGFONTW want{};
  want.lfHeight = -12;
  want.lfCharSet = DEFAULT_CHARSET;
  Utf16(face).copy(want.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&want);
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t got[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, got);
  EXPECT_EQ(Utf8(got), face) << "the face named is not the one the system gives";
  for (const std::wstring& text : DialogTexts()) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(Utf8(Missing(dc, text)), "");
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
}

class Win32DialogFont : public Win32DialogTest {};

TEST_F(Win32DialogFont, ButtonsAreSetInTheChosenFaceWithEveryCharacter) {
  CRenderDlg dlg;
  Driver().Run(dlg, [](CDialogBase& d) {
    HWND hwnd = WindowHandle(d);
    const std::string face = DialogFontFace(FindDialogTemplate(IDD_RENDER_DIALOG)->fontFace);
    for (int id : {kIdOk, kIdCancel, IDC_RENDER}) {
      SCOPED_TRACE(id);
      HWND button = GetDlgItem(hwnd, id);
      HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
      ASSERT_NE(font, nullptr);
      HDC dc = GetDC(button);
      HGDIOBJ old = SelectObject(dc, font);
      wchar_t got[LF_FACESIZE] = {};
      GetTextFaceW(dc, LF_FACESIZE, got);
      EXPECT_EQ(Utf8(got), face);
      wchar_t text[64] = {};
      GetWindowTextW(button, text, 64);
      EXPECT_EQ(Utf8(Missing(dc, text)), "") << "characters without a glyph";
      SelectObject(dc, old);
      ReleaseDC(button, dc);
    }
    Driver().Click(d, kIdOk);
  });
}

}  // namespace
