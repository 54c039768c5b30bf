// pelora-render.exe's own resources, read back from the built file: a
// version block with its own name and description beside the program's
// version numbers, product name and legal rights, and a manifest that asks
// for the UTF-8 code page and no elevation.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_texts.h"
#include "utf16.h"
#include "version.h"

namespace {

// The built tool, as Wine's Z: drive shows the build's path.
const std::wstring kTool = L"Z:" PELORA_RENDER_TOOL_PATH;

class RenderToolVersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kTool.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version block in pelora-render.exe";
    m_block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kTool.c_str(), 0, size, m_block.data()));
  }

  // The text at \StringFileInfo\041104B0\name, or nothing.
  std::wstring Text(const wchar_t* name) {
    wchar_t path[64];
    swprintf(path, 64, L"\\StringFileInfo\\%04X%04X\\%ls", PELORA_VERSION_LANGUAGE,
             PELORA_VERSION_CODE_PAGE, name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_block.data(), path, &value, &length) || length == 0) return {};
    const auto* text = static_cast<const wchar_t*>(value);
    return std::wstring(text, text[length - 1] == L'\0' ? length - 1 : length);
  }

  std::vector<char> m_block;
};

TEST_F(RenderToolVersionBlock, FixedPartHoldsTheSharedVersionNumbers) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(PELORA_VERSION_MAJOR << 16 | PELORA_VERSION_MINOR));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(PELORA_VERSION_PATCH << 16 | PELORA_VERSION_TWEAK));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked as a debug or pre-release build";
}

TEST_F(RenderToolVersionBlock, TextsNameTheToolBesideTheProgramsRights) {
  const struct {
    const wchar_t* name;
    std::wstring expected;
  } kValues[] = {
      {L"FileDescription", L"pelora-render"},
      {L"InternalName", L"pelora-render"},
      {L"OriginalFilename", L"pelora-render.exe"},
      {L"LegalCopyright", Utf16(PELORA_TEXT_LEGAL_COPYRIGHT)},
      {L"ProductName", Utf16(PELORA_TEXT_PRODUCT_NAME)},
      {L"FileVersion", Utf16(PELORA_VERSION_COMMAS)},
      {L"ProductVersion", Utf16(PELORA_VERSION_COMMAS)},
  };
  for (const auto& value : kValues) {
    SCOPED_TRACE(::testing::Message() << std::string(value.name, value.name + wcslen(value.name)));
    EXPECT_EQ(Text(value.name), value.expected);
  }
  EXPECT_FALSE(Text(L"LegalCopyright").empty());
}

// The manifest as the loader reads it: resource 1 of type RT_MANIFEST.
std::string Manifest() {
  const HMODULE image = LoadLibraryExW(kTool.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) return {};
  std::string text;
  if (const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    text.assign(bytes, SizeofResource(image, found));
  }
  FreeLibrary(image);
  return text;
}

TEST(RenderToolManifest, AsksForUtf8AndNoElevationOnTheSupportedSystems) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest in pelora-render.exe";
  for (const char* part : {
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
           ">UTF-8</activeCodePage>",
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
       }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // A console program: not the dialog program's DPI and controls settings.
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
}

}  // namespace
