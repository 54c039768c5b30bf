#include "win32_dialog_font.h"

#include <vector>

#include "win32_text.h"
#include "win32_windows.h"

namespace {

// The faces the system has that match `query` (a face name, or "" for
// every face of its character set), in the order GDI lists them.
struct Face {
  std::wstring name;
  bool proportional;
};

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* faces = reinterpret_cast<std::vector<Face>*>(param);
  // "@" names the same face turned for vertical writing.
  if (font->lfFaceName[0] != L'@') {
    faces->push_back({font->lfFaceName, (font->lfPitchAndFamily & 0x3) == VARIABLE_PITCH});
  }
  return 1;
}

std::vector<Face> FacesOf(const std::wstring& name, BYTE charset) {
  LOGFONTW query{};
  query.lfCharSet = charset;
  name.copy(query.lfFaceName, LF_FACESIZE - 1);
  std::vector<Face> faces;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, dc);
  return faces;
}

bool HasFace(const std::wstring& name) { return !name.empty() && !FacesOf(name, DEFAULT_CHARSET).empty(); }

}  // namespace

std::string DialogFontFace(std::string_view wanted) {
  if (HasFace(Utf16(wanted))) return std::string(wanted);

  // Windows' own Japanese UI gothics, proportional like the template's.
  for (const wchar_t* face : {L"MS PGothic", L"MS UI Gothic", L"Meiryo UI", L"Yu Gothic UI"}) {
    if (HasFace(face)) return Utf8(face);
  }
  const std::vector<Face> japanese = FacesOf(L"", SHIFTJIS_CHARSET);
  for (const Face& face : japanese) {
    if (face.proportional) return Utf8(face.name);
  }
  return japanese.empty() ? std::string(wanted) : Utf8(japanese.front().name);
}
