// What the render dialog tells a screen reader of its picture, and when.
#include <map>
#include <string>

#include "dialog_fixture.h"
#include "frame_buffer.h"
#include "picture_description.h"
#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"

namespace {

using PictureDescriptionTest = DialogTest;

// Follows the picture's texts from the frame buffer's content to what the window tells a listener.
// The first tests ask DescribePicture and the caption and language functions directly, with the
// user's language set through the backend; the last ones run a dialog and read the changes and
// announcements in its record. In this test, each row sets a language, then asks for the texts of
// one content at one side length, 0 included: a square with no room still has a description.
TEST_F(PictureDescriptionTest, EachContentHasItsOwnTextsInTheUsersLanguageAndTheSizeIsWrittenIn) {
  struct Row {
    const char* name;
    unsigned language;
    ImageContent content;
    int side;
    int nameId;
    const char* size;  // the size as the description writes it
  } rows[] = {
      {"the test pattern, one to one", kLanguageJapanese, ImageContent::kTestPattern, 512, IDS_PICTURE_PATTERN,
       "512 かける 512 ﾋﾟｸｾﾙ の 画像 を 512 かける 512 で 表示"},
      {"the scene, shrunk", kLanguageJapanese, ImageContent::kScene, 380, IDS_PICTURE_SCENE,
       "512 かける 512 ﾋﾟｸｾﾙ の 画像 を 380 かける 380 で 表示"},
      {"the scene, enlarged", kLanguageEnglish, ImageContent::kScene, 1024, IDS_PICTURE_SCENE,
       "A 512 by 512 pixel image, shown at 1024 by 1024."},
      {"nothing fits", kLanguageEnglish, ImageContent::kTestPattern, 0, IDS_PICTURE_PATTERN,
       "A 512 by 512 pixel image, shown at 0 by 0."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recording::SetUserLanguage(row.language);
    // The call takes no language, so the one set on the line before decides which texts come back.
    const std::optional<AccessiblePicture> picture = DescribePicture(row.content, row.side);
    ASSERT_TRUE(picture);
    // The expected name is looked up with the row's language spelled out, so a name in the wrong
    // language fails here.
    EXPECT_EQ(picture->name, FindString(row.nameId, row.language));
    // A search and not a comparison, because the description opens with a sentence on the content
    // and the size follows it.
    EXPECT_NE(picture->description.find(row.size), std::string::npos) << picture->description;
    EXPECT_EQ(picture->description.find('%'), std::string::npos) << "a placeholder left";
  }
  for (const unsigned language : {kLanguageJapanese, kLanguageEnglish}) {
    recording::SetUserLanguage(language);
    EXPECT_NE(DescribePicture(ImageContent::kTestPattern, 512)->name, DescribePicture(ImageContent::kScene, 512)->name);
    // The size sentence is the same for both contents, so the difference has to come at the start.
    // substr counts bytes, so in Japanese this compares fewer than 12 characters.
    EXPECT_NE(DescribePicture(ImageContent::kTestPattern, 512)->description.substr(0, 12),
              DescribePicture(ImageContent::kScene, 512)->description.substr(0, 12));
  }
  // A blank frame buffer gives an empty optional even with 512 pixels of room: the content
  // decides, not the size.
  EXPECT_FALSE(DescribePicture(ImageContent::kBlank, 512)) << "nothing to speak of";
}

// The rule of Orca's voice (Python's locale.getdefaultlocale()): LC_ALL,
// LC_CTYPE, LANG, then the first of LANGUAGE; LC_MESSAGES, which names only
// the language of Orca's own words, never decides.
TEST(UserLanguage, TheLanguageTheReadersVoiceSpeaks) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> variables;
    // A variable left out of the map is unset, one mapped to "" is set but empty; the rows need
    // both cases.
    unsigned language;
  } rows[] = {
      {"nothing set", {}, kLanguageEnglish},
      {"all empty", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}, {"LANGUAGE", ""}}, kLanguageEnglish},
      {"LANG", {{"LANG", "ja_JP.UTF-8"}}, kLanguageJapanese},
      {"empty LC_ALL passed over", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, kLanguageJapanese},
      {"LC_MESSAGES alone is Orca's words, not its voice",
       {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kLanguageEnglish},
      {"LC_CTYPE before LANG", {{"LC_CTYPE", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kLanguageJapanese},
      {"LC_ALL before everything", {{"LC_ALL", "ja_JP.UTF-8"}, {"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       kLanguageJapanese},
      {"C in LC_ALL", {{"LC_ALL", "C.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, kLanguageEnglish},
      {"LANGUAGE alone", {{"LANGUAGE", "ja"}}, kLanguageJapanese},
      {"LANGUAGE's first entry", {{"LANGUAGE", "ja:en_US"}}, kLanguageJapanese},
      {"LANGUAGE's first entry, English", {{"LANGUAGE", "en_GB:ja"}}, kLanguageEnglish},
      {"LANG before LANGUAGE", {{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, kLanguageEnglish},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Stands in for the process environment, which the test neither reads nor changes. An unset
    // name gives nullptr, as getenv does, and the returned pointers stay good because the row's
    // map outlives the call.
    const unsigned language = core::LanguageOfEnvironment([&](const char* name) -> const char* {
      const auto it = row.variables.find(name);
      return it == row.variables.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(language, row.language);
  }
}

// Each caption written in Japanese: in English its words beside it, in
// Japanese, where it has them, words spaced for speech in its place.
TEST_F(PictureDescriptionTest, CaptionsInJapaneseHaveEnglishBesideThemOrJapaneseSpacedInTheirPlace) {
  // An empty english also marks a caption that is not Japanese: the last check of the loop reads
  // its first character to choose the language expected of the caption itself.
  struct Row {
    const char* caption;
    const char* english;
    const char* japanese;  // "": the caption's own name stays
  } rows[] = {
      {"ｷｬﾝｾﾙ", "Cancel", ""},
      {"閉じる(&C)", "Close", ""},
      {"Pelora のﾊﾞｰｼﾞｮﾝ情報(&A)...", "About Pelora…", "Pelora の ﾊﾞｰｼﾞｮﾝ 情報"},
      {"Peloraのﾊﾞｰｼﾞｮﾝ情報", "About Pelora", "Pelora の ﾊﾞｰｼﾞｮﾝ 情報"},
      {"OK", "", ""},
      {"Render", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    recording::SetUserLanguage(kLanguageEnglish);
    core::CaptionSpeech english = core::SpeechOfCaption(row.caption);
    // In English the caption keeps its own name and only the description is filled; in Japanese it
    // is the other way round. "閉じる(&C)" gives the description "Close" in English, and two empty
    // strings in Japanese.
    EXPECT_EQ(english.name, "");
    EXPECT_EQ(english.description, row.english);
    recording::SetUserLanguage(kLanguageJapanese);
    core::CaptionSpeech japanese = core::SpeechOfCaption(row.caption);
    EXPECT_EQ(japanese.name, row.japanese);
    EXPECT_EQ(japanese.description, "");
    EXPECT_EQ(core::LanguageOfCaption(row.caption), *row.english ? kLanguageJapanese : kLanguageEnglish);
  }
}

// Made-up texts show up in the result, so neither the words nor the order of the numbers can be
// fixed in the code.
TEST_F(PictureDescriptionTest, TheTextsComeFromTheStringTable) {
  recording::OverrideString(IDS_PICTURE_SCENE, "scene");
  recording::OverrideString(IDS_PICTURE_SCENE_DESCRIPTION, "a triangle.");
  // %2 stands twice, so replacing just its first occurrence would leave a placeholder. %1 is the
  // image's own side, 512, and %2 the side shown, 300.
  recording::OverrideString(IDS_PICTURE_SIZE, "%1 px at %2, %2 again");
  const std::optional<AccessiblePicture> picture = DescribePicture(ImageContent::kScene, 300);
  EXPECT_EQ(picture->name, "scene");
  // The content's sentence comes first, then one space, then the filled-in size.
  EXPECT_EQ(picture->description, "a triangle. 512 px at 300, 300 again");
}

TEST_F(PictureDescriptionTest, TheStateIsWhatTheFrameBufferHolds) {
  EXPECT_EQ(GetImageContent(), ImageContent::kTestPattern) << "after InitScene";
  RenderImage();
  EXPECT_EQ(GetImageContent(), ImageContent::kScene);
  // Puts the pattern back between the two renderers; without it the last check would pass on the
  // kScene that RenderImage left, even if RenderImageReference set nothing.
  FillTestPattern();
  EXPECT_EQ(GetImageContent(), ImageContent::kTestPattern);
  RenderImageReference();
  EXPECT_EQ(GetImageContent(), ImageContent::kScene);
}

TEST_F(PictureDescriptionTest, RenderTellsOfTheNewPictureOnceItIsOnTheScreen) {
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    // Leaves a square of 512: 642 less 130 of margins, and 532 less 20. The later 650 x 400 is
    // limited by its height to 380, so the size text must change.
    recording::Resize(d, 642, 532);
    const std::optional<AccessiblePicture> before = recording::Picture(d);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, FindString(IDS_PICTURE_PATTERN));
    EXPECT_TRUE(recording::Record(d).pictureChanges.empty()) << "no event before anything changed";

    // Taken before the click, so that an event with a higher count is known to come after a new
    // presentation.
    const int presented = recording::Record(d).presentations;
    recording::Click(d, IDC_RENDER);
    // A reference into the live record, not a copy: the later checks see the entries that further
    // clicks add to it.
    const auto& changes = recording::Record(d).pictureChanges;
    ASSERT_EQ(changes.size(), 1u);
    // Name and description arrive as two bits of one change, not as two changes.
    EXPECT_EQ(changes[0].changes, CNativeWindow::kPictureName | CNativeWindow::kPictureDescription);
    EXPECT_GT(changes[0].presentations, presented) << "told before the picture was seen";
    EXPECT_EQ(recording::Picture(d)->name, FindString(IDS_PICTURE_SCENE));
    // What the square shows is news, announced once with the picture's
    // texts, as it is seen.
    const auto& announced = recording::Record(d).announcements;
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].name, recording::Picture(d)->name);
    EXPECT_EQ(announced[0].description, recording::Picture(d)->description);
    EXPECT_GT(announced[0].presentations, presented) << "announced before the picture was seen";

    // Only what differs is told: after a resize the second render changes
    // the size in the description alone.
    recording::Resize(d, 650, 400);
    recording::Click(d, IDC_RENDER);
    // The scene is still the content, so the name stays, while 512 by 512 became 380 by 380 in the
    // description.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].changes, CNativeWindow::kPictureDescription);
    recording::Click(d, IDC_RENDER);
    EXPECT_EQ(changes.size(), 2u) << "the same picture, the same texts";
    EXPECT_EQ(announced.size(), 1u) << "a new size is no news";

    // Shown something else again, the square is announced again.
    FillTestPattern();
    // FillTestPattern changes the frame buffer alone, with no click to pass it on, so the dialog
    // is told by hand.
    d.NotifyPictureChanged();
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].name, FindString(IDS_PICTURE_PATTERN));
    recording::Click(d, kIdOk);
  });
}

TEST_F(PictureDescriptionTest, TheAboutBoxDrawsNoPicture) {
  CDialogBase about(IDD_ABOUTBOX);
  Run(about, [](CDialogBase& d) {
    EXPECT_FALSE(recording::Picture(d));
    // Told of a change, a dialog without a picture must record nothing; without this call the two
    // checks below would hold for an idle window too.
    d.NotifyPictureChanged();
    EXPECT_TRUE(recording::Record(d).pictureChanges.empty());
    EXPECT_TRUE(recording::Record(d).announcements.empty());
    recording::Click(d, kIdOk);
  });
}

}  // namespace
