/*
 * Checks the string table and the version data through their lookup functions. Texts with a fixed
 * wording are compared whole, while the accessibility texts are held only to being present,
 * distinct where they must be, and complete in their placeholders. Version numbers are turned into
 * text by two helpers, so that numbers, resource texts and the build's own version are compared
 * with one another.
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

TEST(StringTable, HoldsWhatAScreenReaderIsTold) {
  struct Row {
    const char* name;
    int id;
  } rows[] = {
      {"the test pattern's name", IDS_PICTURE_PATTERN},
      {"the scene's name", IDS_PICTURE_SCENE},
      {"the test pattern's description", IDS_PICTURE_PATTERN_DESCRIPTION},
      {"the scene's description", IDS_PICTURE_SCENE_DESCRIPTION},
      {"the size", IDS_PICTURE_SIZE},
      {"the icon's name", IDS_APPICON_NAME},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(FindString(row.id).empty());
  }
  // The loop above would still pass if the pattern and the scene shared one name.
  EXPECT_NE(FindString(IDS_PICTURE_PATTERN), FindString(IDS_PICTURE_SCENE));
  // Each placeholder is searched for on its own, so the text may hold them in either order.
  EXPECT_NE(FindString(IDS_PICTURE_SIZE).find("%1"), std::string_view::npos) << "the image's side";
  EXPECT_NE(FindString(IDS_PICTURE_SIZE).find("%2"), std::string_view::npos) << "the side shown";
  EXPECT_EQ(FindIconName(IDR_APPICON), FindString(IDS_APPICON_NAME));
  EXPECT_TRUE(FindIconName(4242).empty());
}

TEST(StringTable, UnknownNumbersGiveEmptyStrings) {
  for (int id : {0, -1, IDD_ABOUTBOX, IDD_RENDER_DIALOG, IDR_APPICON}) {
    EXPECT_TRUE(FindString(id).empty()) << id;
  }
}

// Taking the array by reference keeps its length of four in the type. The numbers 1, 0, 0, 1 give
// "1, 0, 0, 1", the form of the version texts.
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
  // The expected text is built from the numbers beside it, so changing one without the other
  // fails.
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
  // Checked for emptiness first, because an empty notice would equal an empty resource entry and
  // the comparison would pass.
  const std::string notice = LicenseNotice();
  ASSERT_FALSE(notice.empty()) << PELORA_LICENSE_FILE << " has no \"Copyright (c) YEAR HOLDER\" line";
  EXPECT_EQ(GetVersionData().legalCopyright, notice);
}

}  // namespace
