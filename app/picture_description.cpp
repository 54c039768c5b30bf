/*
 * Picks the name and description strings by content, then appends the size text with IMAGE_SIZE
 * and the shown side filled in.
 */
#include "picture_description.h"

#include <string>

#include "resource.h"

namespace {

// The text with every "%1" replaced by `first` and every "%2" by `second`.
std::string Substitute(const std::string& text, int first, int second) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only one digit belongs to a marker: with first = 512, "%12" gives "5122". A '%' at the end
    // or before another character is copied unchanged.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += std::to_string(text[i + 1] == '1' ? first : second);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<AccessiblePicture> DescribePicture(ImageContent content, int side) {
  if (content == ImageContent::kBlank) return std::nullopt;
  // Past the blank check, any content but kScene gets the pattern's texts.
  const bool scene = content == ImageContent::kScene;
  AccessiblePicture picture{};
  picture.name = LoadResString(scene ? IDS_PICTURE_SCENE : IDS_PICTURE_PATTERN);
  picture.description = LoadResString(scene ? IDS_PICTURE_SCENE_DESCRIPTION : IDS_PICTURE_PATTERN_DESCRIPTION) +
                        " " + Substitute(LoadResString(IDS_PICTURE_SIZE), IMAGE_SIZE, side);
  return picture;
}
