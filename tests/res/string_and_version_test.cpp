/*
 * Checks the program's string table and version data by looking entries up by number and comparing
 * them with literal text, with the build's version macro and with the licence file. Strings are
 * asked for with and without a language, and locale names are put through the function that picks
 * the language. The version tests turn the four numbers into text with the two helpers here, so
 * numbers and stored text are held to each other. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "license_notice.h"
#include "resource.h"
#include "resources.h"

namespace {

TEST(StringTable, HoldsTheAboutMenuItem) {
  // A space after the name, unlike the About box's caption; "&A" is the
  // access key.
  EXPECT_EQ(FindString(IDS_ABOUTBOX),
            "Pelora \u306E\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831(&A)...");
}

TEST(StringTable, HoldsWhatAScreenReaderIsToldInBothLanguages) {
  // The list is kept by hand: a new string with two languages gets these checks only once its
  // number is added here.
  const int ids[] = {IDS_PICTURE_PATTERN,           IDS_PICTURE_SCENE, IDS_PICTURE_PATTERN_DESCRIPTION,
                     IDS_PICTURE_SCENE_DESCRIPTION, IDS_PICTURE_SIZE,  IDS_APPICON_NAME};
  for (const int id : ids) {
    SCOPED_TRACE(id);
    const std::string_view japanese = FindString(id, kLanguageJapanese);
    const std::string_view english = FindString(id, kLanguageEnglish);
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(english.empty());
    // Equal texts would mean that one language is answering for both.
    EXPECT_NE(japanese, english);
    EXPECT_EQ(FindString(id), japanese) << "the resources' language";
    // Nothing a speech engine reads out as a symbol; English in ASCII.
    for (const std::string_view text : {japanese, english}) {
      for (const char* symbol : {":", "×", "-", "(", ")"}) EXPECT_EQ(text.find(symbol), text.npos) << text;
    }
    // A byte of a non-ASCII UTF-8 character is 0x80 or more and turns negative here. The cast
    // matters where plain char is unsigned, since the check could then never fail.
    for (const char c : english) EXPECT_GE(static_cast<signed char>(c), 0) << english;
  }
  for (const unsigned language : {kLanguageJapanese, kLanguageEnglish}) {
    SCOPED_TRACE(language);
    EXPECT_NE(FindString(IDS_PICTURE_PATTERN, language), FindString(IDS_PICTURE_SCENE, language));
    EXPECT_NE(FindString(IDS_PICTURE_SIZE, language).find("%1"), std::string_view::npos) << "the image's side";
    EXPECT_NE(FindString(IDS_PICTURE_SIZE, language).find("%2"), std::string_view::npos) << "the side shown";
    // The dialogs' own strings are the same in every language.
    EXPECT_EQ(FindString(IDS_ABOUTBOX, language), FindString(IDS_ABOUTBOX));
  }
  EXPECT_EQ(FindIconNameString(IDR_APPICON), IDS_APPICON_NAME);
  // An icon number without a name gives 0, which FindString in turn answers with an empty string.
  EXPECT_EQ(FindIconNameString(4242), 0);
}

// The rows vary case, separator and suffix. "jam_JM" shows that starting with "ja" is not enough,
// and "j" is shorter than the code itself.
TEST(StringTable, JapaneseForAJapaneseLocaleAndEnglishForEveryOther) {
  struct Row {
    const char* locale;
    unsigned language;
  } rows[] = {
      {"ja_JP.UTF-8", kLanguageJapanese}, {"ja_JP", kLanguageJapanese},  {"ja", kLanguageJapanese},
      {"ja.eucJP", kLanguageJapanese},    {"ja-JP", kLanguageJapanese},  {"JA_JP@x", kLanguageJapanese},
      {"en_US.UTF-8", kLanguageEnglish},  {"C.UTF-8", kLanguageEnglish}, {"C", kLanguageEnglish},
      {"POSIX", kLanguageEnglish},        {"", kLanguageEnglish},        {"jam_JM", kLanguageEnglish},
      {"de_DE", kLanguageEnglish},        {"j", kLanguageEnglish},
  };
  for (const Row& row : rows) EXPECT_EQ(LanguageOfLocale(row.locale), row.language) << row.locale;
}

TEST(StringTable, UnknownNumbersGiveEmptyStrings) {
  // The last three are numbers of dialogs and an icon, which must not be found as strings.
  for (int id : {0, -1, IDD_ABOUTBOX, IDD_RENDER_DIALOG, IDR_APPICON}) {
    EXPECT_TRUE(FindString(id).empty()) << id;
  }
}

// Taking the array by reference fixes its length at four; {1, 0, 0, 1} gives "1, 0, 0, 1".
std::string VersionText(const unsigned (&v)[4]) {
  return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ", " + std::to_string(v[3]);
}

std::string DottedVersion(const unsigned (&v)[4]) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

TEST(VersionData, NumbersAndTextsAgreeWithTheBuild) {
  const VersionData& v = GetVersionData();
  EXPECT_EQ(DottedVersion(v.fileVersion), "1.0.0.1");
  EXPECT_EQ(DottedVersion(v.productVersion), "1.0.0.1");
  // The build system's project version is the same release.
  EXPECT_EQ(DottedVersion(v.fileVersion), PELORA_PROJECT_VERSION);
  EXPECT_EQ(v.fileVersionText, VersionText(v.fileVersion));
  EXPECT_EQ(v.productVersionText, VersionText(v.productVersion));
}

TEST(VersionData, NamesTheProgram) {
  const VersionData& v = GetVersionData();
  EXPECT_EQ(v.productName, "Pelora \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D");
  EXPECT_EQ(v.fileDescription, "Pelora MFC \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D");
  EXPECT_EQ(v.internalName, "Pelora");
  EXPECT_EQ(v.originalFilename, "Pelora.EXE");
  EXPECT_EQ(v.companyName, "");
  EXPECT_EQ(v.legalTrademarks, "");
  EXPECT_EQ(v.language, 0x0411u);
  EXPECT_EQ(v.codePage, 0x04B0u);
}

// The legal-rights entry is LICENSE's notice, year and holder as that file
// writes them.
TEST(VersionData, LegalRightsAreTheLicenceNotice) {
  const std::string notice = LicenseNotice();
  // LicenseNotice also returns empty when the file cannot be opened. Without this stop, an empty
  // entry would match an empty notice and pass.
  ASSERT_FALSE(notice.empty()) << PELORA_LICENSE_FILE << " has no \"Copyright (c) YEAR HOLDER\" line";
  EXPECT_EQ(GetVersionData().legalCopyright, notice);
}

}  // namespace
