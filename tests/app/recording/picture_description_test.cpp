// What the render dialog tells a screen reader of its picture, and when.
#include <string>

#include "dialog_fixture.h"
#include "frame_buffer.h"
#include "picture_description.h"
#include "platform/native_window.h"
#include "render_dlg.h"
#include "resource.h"
#include "resources.h"

namespace {

using PictureDescriptionTest = DialogTest;

// Follows the picture's texts from their making to the moment a screen reader is told of them.
// DescribePicture() is first called directly with a content and a side, then the frame buffer's
// content state is checked after each way of filling it, and last the real dialog is driven with
// resizes and clicks. The dialog tests read the window's record, where each change event carries
// the texts that changed and the number of presentations made by then.
TEST_F(PictureDescriptionTest, EachContentHasItsOwnTextsAndTheSizeIsWrittenIn) {
  struct Row {
    const char* name;
    ImageContent content;
    int side;
    int nameId;
    const char* size;  // the size as the description writes it
  } rows[] = {
      {"the test pattern, one to one", ImageContent::kTestPattern, 512, IDS_PICTURE_PATTERN,
       "512 × 512 ﾋﾟｸｾﾙの画像を 512 × 512 で表示"},
      {"the scene, shrunk", ImageContent::kScene, 380, IDS_PICTURE_SCENE, "512 × 512 ﾋﾟｸｾﾙの画像を 380 × 380 で表示"},
      {"the scene, enlarged", ImageContent::kScene, 1024, IDS_PICTURE_SCENE,
       "512 × 512 ﾋﾟｸｾﾙの画像を 1024 × 1024 で表示"},
      {"nothing fits", ImageContent::kTestPattern, 0, IDS_PICTURE_PATTERN, "512 × 512 ﾋﾟｸｾﾙの画像を 0 × 0 で表示"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<AccessiblePicture> picture = DescribePicture(row.content, row.side);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->name, FindString(row.nameId));
    EXPECT_NE(picture->description.find(row.size), std::string::npos) << picture->description;
    EXPECT_EQ(picture->description.find('%'), std::string::npos) << "a placeholder left";
  }
  EXPECT_NE(DescribePicture(ImageContent::kTestPattern, 512)->name, DescribePicture(ImageContent::kScene, 512)->name);
  // Only the first 12 bytes are compared, so the two descriptions must differ from their very
  // start and not just somewhere later.
  EXPECT_NE(DescribePicture(ImageContent::kTestPattern, 512)->description.substr(0, 12),
            DescribePicture(ImageContent::kScene, 512)->description.substr(0, 12));
  // A blank buffer gives no picture at all rather than one with empty texts, so callers must test
  // the optional before using it.
  EXPECT_FALSE(DescribePicture(ImageContent::kBlank, 512)) << "nothing to speak of";
}

TEST_F(PictureDescriptionTest, TheTextsComeFromTheStringTable) {
  recording::OverrideString(IDS_PICTURE_SCENE, "scene");
  recording::OverrideString(IDS_PICTURE_SCENE_DESCRIPTION, "a triangle.");
  // %2 stands here twice because each occurrence must be replaced, not just the first. %1 becomes
  // the image's own size, 512, and %2 the side passed in, 300. Neither override has a space at the
  // joint, so the one after "triangle." is put in when the two texts are joined.
  recording::OverrideString(IDS_PICTURE_SIZE, "%1 px at %2, %2 again");
  const std::optional<AccessiblePicture> picture = DescribePicture(ImageContent::kScene, 300);
  EXPECT_EQ(picture->name, "scene");
  EXPECT_EQ(picture->description, "a triangle. 512 px at 300, 300 again");
}

// The state follows the last function that filled the buffer, in either direction. Both renderers
// count as the scene, so the reference one must set the state as well.
TEST_F(PictureDescriptionTest, TheStateIsWhatTheFrameBufferHolds) {
  EXPECT_EQ(GetImageContent(), ImageContent::kTestPattern) << "after InitScene";
  RenderImage();
  EXPECT_EQ(GetImageContent(), ImageContent::kScene);
  FillTestPattern();
  EXPECT_EQ(GetImageContent(), ImageContent::kTestPattern);
  RenderImageReference();
  EXPECT_EQ(GetImageContent(), ImageContent::kScene);
}

TEST_F(PictureDescriptionTest, RenderTellsOfTheNewPictureOnceItIsOnTheScreen) {
  CRenderDlg dlg;
  Run(dlg, [](CDialogBase& d) {
    // This client size leaves a square of 512, so the first description speaks of a one to one
    // picture.
    recording::Resize(d, 642, 532);
    const std::optional<AccessiblePicture> before = recording::Picture(d);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, FindString(IDS_PICTURE_PATTERN));
    EXPECT_TRUE(recording::Record(d).pictureChanges.empty()) << "no event before anything changed";

    // Taken before the click, so that the event's own count can show that a presentation came
    // between the click and the event.
    const int presented = recording::Record(d).presentations;
    recording::Click(d, IDC_RENDER);
    // This is a reference into the window's record, so the later clicks show up in it without
    // fetching it again.
    const auto& changes = recording::Record(d).pictureChanges;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].changes, CNativeWindow::kPictureName | CNativeWindow::kPictureDescription);
    EXPECT_GT(changes[0].presentations, presented) << "told before the picture was seen";
    EXPECT_EQ(recording::Picture(d)->name, FindString(IDS_PICTURE_SCENE));

    // Only what differs is told: after a resize the second render changes
    // the size in the description alone.
    recording::Resize(d, 650, 400);
    // The square is now 380 instead of 512 while the content stays the scene, so the name is
    // unchanged and only its bit may be missing.
    recording::Click(d, IDC_RENDER);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].changes, CNativeWindow::kPictureDescription);
    recording::Click(d, IDC_RENDER);
    EXPECT_EQ(changes.size(), 2u) << "the same picture, the same texts";
    recording::Click(d, kIdOk);
  });
}

TEST_F(PictureDescriptionTest, TheAboutBoxDrawsNoPicture) {
  CDialogBase about(IDD_ABOUTBOX);
  Run(about, [](CDialogBase& d) {
    EXPECT_FALSE(recording::Picture(d));
    // Even an explicit notification records no event when the dialog has no picture to describe.
    d.NotifyPictureChanged();
    EXPECT_TRUE(recording::Record(d).pictureChanges.empty());
    recording::Click(d, kIdOk);
  });
}

}  // namespace
