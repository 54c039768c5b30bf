// The compiled resource script, read back from this test program's own image
// (it links the same resource object as pelora.exe): the version block holds
// the version data with its Japanese texts intact, string 101 is the core's
// string, icon 128 is pelora.ico, and the manifest's settings are in force.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "resources.h"
#include "utf16.h"
#include "version.h"

namespace {

// A resource of this program in the resources' language, as bytes.
std::span<const std::byte> Resource(const wchar_t* type, int id) {
  HRSRC found = FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id),
                                static_cast<WORD>(kResourceLanguage));
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return {static_cast<const std::byte*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

class VersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u) << "no version block";
    m_block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, m_block.data()));
  }

  // The value at that sub-block path; nullptr when there is none.
  const void* Query(const std::wstring& path, UINT* length) {
    void* value = nullptr;
    if (!VerQueryValueW(m_block.data(), path.c_str(), &value, length)) return nullptr;
    return value;
  }

  std::vector<std::byte> m_block;
};

TEST_F(VersionBlock, FixedPartHoldsTheVersionNumbers) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const VersionData& data = GetVersionData();
  const auto ms = [](const unsigned (&v)[4]) { return static_cast<DWORD>(v[0] << 16 | v[1]); };
  const auto ls = [](const unsigned (&v)[4]) { return static_cast<DWORD>(v[2] << 16 | v[3]); };
  EXPECT_EQ(fixed->dwFileVersionMS, ms(data.fileVersion));
  EXPECT_EQ(fixed->dwFileVersionLS, ls(data.fileVersion));
  EXPECT_EQ(fixed->dwProductVersionMS, ms(data.productVersion));
  EXPECT_EQ(fixed->dwProductVersionLS, ls(data.productVersion));
  // The numbers are the build's own: 1.0.0.1 from project(VERSION).
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(PELORA_VERSION_MAJOR << 16 | PELORA_VERSION_MINOR));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(PELORA_VERSION_PATCH << 16 | PELORA_VERSION_TWEAK));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked as a debug or pre-release build";
}

TEST_F(VersionBlock, OneTranslationJapaneseUnicode) {
  UINT length = 0;
  const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(length, 2 * sizeof(WORD));
  EXPECT_EQ(pairs[0], GetVersionData().language);
  EXPECT_EQ(pairs[1], GetVersionData().codePage);
  EXPECT_EQ(pairs[0], 0x0411);
  EXPECT_EQ(pairs[1], 0x04B0);
}

TEST_F(VersionBlock, TextsAreTheVersionDataInUtf16) {
  const VersionData& data = GetVersionData();
  wchar_t block[16];
  swprintf(block, 16, L"%04X%04X", data.language, data.codePage);
  const struct {
    const wchar_t* name;
    std::string_view expected;
  } kValues[] = {
      {L"CompanyName", data.companyName},
      {L"FileDescription", data.fileDescription},
      {L"FileVersion", data.fileVersionText},
      {L"InternalName", data.internalName},
      {L"LegalCopyright", data.legalCopyright},
      {L"LegalTrademarks", data.legalTrademarks},
      {L"OriginalFilename", data.originalFilename},
      {L"ProductName", data.productName},
      {L"ProductVersion", data.productVersionText},
  };
  for (const auto& value : kValues) {
    SCOPED_TRACE(::testing::Message() << std::string(value.name, value.name + wcslen(value.name)));
    UINT length = 0;
    const auto* text = static_cast<const wchar_t*>(
        Query(std::wstring(L"\\StringFileInfo\\") + block + L"\\" + value.name, &length));
    ASSERT_NE(text, nullptr) << "missing from the string block";
    // length counts the terminating null, where there is one.
    const std::wstring actual(text, length > 0 && text[length - 1] == L'\0' ? length - 1 : length);
    EXPECT_EQ(actual, Utf16(value.expected));
  }
}

TEST_F(VersionBlock, JapaneseTextsSurviveTheCodePage) {
  // Read as any code page but UTF-8, the half-width katakana of "ｱﾌﾟﾘｹｰｼｮﾝ"
  // would come out as several characters each.
  UINT length = 0;
  const auto* text = static_cast<const wchar_t*>(Query(L"\\StringFileInfo\\041104B0\\ProductName", &length));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text), L"Pelora \xFF71\xFF8C\xFF9F\xFF98\xFF79\xFF70\xFF7C\xFF6E\xFF9D");
}

TEST(StringTable, String101IsTheCoresString) {
  const wchar_t* text = nullptr;
  // A length of 0 gives a pointer to the text in the image itself.
  const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_GT(length, 0) << "string 101 missing";
  EXPECT_EQ(std::wstring(text, static_cast<std::size_t>(length)), Utf16(FindString(IDS_ABOUTBOX)));
  EXPECT_EQ(std::wstring(text, static_cast<std::size_t>(length)),
            L"Pelora \x306E\xFF8A\xFF9E\xFF70\xFF7C\xFF9E\xFF6E\xFF9D\x60C5\x5831(&A)...");
  // Strings are stored sixteen to a block, block n + 1 holding 16n to 16n + 15.
  EXPECT_FALSE(Resource(RT_STRING, IDS_ABOUTBOX / 16 + 1).empty()) << "not in the Japanese table";
}

// String `id` of the string table in that language, read from its block:
// sixteen counted UTF-16 strings, block n + 1 holding 16n to 16n + 15.
std::wstring StringIn(int id, unsigned language) {
  HRSRC found = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), static_cast<WORD>(language));
  if (!found) return {};
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
  for (int i = 0; i < id % 16; ++i) words += 1 + *words;
  return std::wstring(reinterpret_cast<const wchar_t*>(words + 1), *words);
}

TEST(StringTable, ThePicturesTextsAreTheCoresStringsInBothLanguages) {
  // What a screen reader is told: compiled from the same texts, so the
  // string table of the image and the core's never differ.
  for (const int id : {IDS_PICTURE_PATTERN, IDS_PICTURE_SCENE, IDS_PICTURE_PATTERN_DESCRIPTION,
                       IDS_PICTURE_SCENE_DESCRIPTION, IDS_PICTURE_SIZE, IDS_APPICON_NAME}) {
    for (const unsigned language : {kLanguageJapanese, kLanguageEnglish}) {
      SCOPED_TRACE(std::to_string(id) + " in " + std::to_string(language));
      EXPECT_FALSE(FindString(id, language).empty());
      EXPECT_EQ(StringIn(id, language), Utf16(FindString(id, language)));
    }
  }
  EXPECT_EQ(StringIn(IDS_ABOUTBOX, kLanguageEnglish), Utf16(FindString(IDS_ABOUTBOX)))
      << "the menu item is the same in every language";
}

// The .ico file's directory and the resource's group directory, entry by
// entry (both little-endian, packed).
struct IconEntry {
  unsigned width, height, colours, bitCount;
  std::span<const std::byte> image;
};

unsigned Le16(std::span<const std::byte> b, std::size_t at) {
  return std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8;
}
std::uint32_t Le32(std::span<const std::byte> b, std::size_t at) {
  return Le16(b, at) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}

std::vector<IconEntry> IcoFileEntries(std::span<const std::byte> ico) {
  std::vector<IconEntry> entries;
  const unsigned count = Le16(ico, 4);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * i;  // ICONDIRENTRY
    entries.push_back({std::to_integer<unsigned>(ico[at]), std::to_integer<unsigned>(ico[at + 1]),
                       std::to_integer<unsigned>(ico[at + 2]), Le16(ico, at + 6),
                       ico.subspan(Le32(ico, at + 12), Le32(ico, at + 8))});
  }
  return entries;
}

std::vector<IconEntry> GroupIconEntries(std::span<const std::byte> group) {
  std::vector<IconEntry> entries;
  const unsigned count = Le16(group, 4);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = 6 + 14 * i;  // GRPICONDIRENTRY: the image by resource number
    entries.push_back({std::to_integer<unsigned>(group[at]), std::to_integer<unsigned>(group[at + 1]),
                       std::to_integer<unsigned>(group[at + 2]), Le16(group, at + 6),
                       Resource(RT_ICON, static_cast<int>(Le16(group, at + 12)))});
  }
  return entries;
}

TEST(Icon, Icon128IsTheIcoFile) {
  const std::vector<IconEntry> file = IcoFileEntries(FindIcon(IDR_APPICON));
  const std::span<const std::byte> group = Resource(RT_GROUP_ICON, IDR_APPICON);
  ASSERT_FALSE(group.empty()) << "no icon 128";
  const std::vector<IconEntry> compiled = GroupIconEntries(group);
  ASSERT_EQ(compiled.size(), 2u);
  ASSERT_EQ(compiled.size(), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "image " << i);
    EXPECT_EQ(compiled[i].width, file[i].width);
    EXPECT_EQ(compiled[i].height, file[i].height);
    EXPECT_EQ(compiled[i].colours, 16u);
    EXPECT_EQ(compiled[i].bitCount, file[i].bitCount);
    ASSERT_EQ(compiled[i].image.size(), file[i].image.size());
    EXPECT_EQ(std::memcmp(compiled[i].image.data(), file[i].image.data(), file[i].image.size()), 0);
  }
  EXPECT_EQ(compiled[0].width, 32u);
  EXPECT_EQ(compiled[1].width, 16u);
}

TEST(Icon, LoadsAtBothSizes) {
  for (int side : {32, 16}) {
    SCOPED_TRACE(::testing::Message() << side << " x " << side);
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_APPICON),
                                               IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, side);
    EXPECT_EQ(bm.bmHeight, side);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

std::string ManifestText() {
  const std::span<const std::byte> bytes =
      Resource(RT_MANIFEST, static_cast<int>(reinterpret_cast<std::uintptr_t>(CREATEPROCESS_MANIFEST_RESOURCE_ID)));
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(Manifest, AsksForWhatTheProgramNeeds) {
  const std::string text = ManifestText();
  ASSERT_FALSE(text.empty()) << "no manifest";
  const struct {
    const char* what;
    const char* fragment;
  } kParts[] = {
      {"per-monitor v2 DPI awareness", ">PerMonitorV2"},
      {"common controls 6", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""},
      {"the UTF-8 code page", "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<"},
      {"no elevation", "level=\"asInvoker\""},
      {"the build's version", "name=\"Pelora\" version=\"" PELORA_VERSION_TEXT "\""},
  };
  for (const auto& part : kParts) {
    EXPECT_NE(text.find(part.fragment), std::string::npos) << part.what;
  }
}

TEST(Manifest, SettingsAreInForce) {
  // Per monitor; Wine takes v2 as v1, so only the awareness is compared.
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
  EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));

  // The common controls the activation context gives are version 6, from
  // the side-by-side store (Wine's answer DllGetVersion with 5.81 in both).
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
  std::wstring lower(path);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << "not side by side";
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_"), std::wstring::npos);
  EXPECT_NE(lower.find(L"_6.0."), std::wstring::npos) << "not version 6";
  FreeLibrary(comctl);
}

}  // namespace
