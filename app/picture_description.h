// What the render dialog tells a screen reader of its picture.
#pragma once

#include <optional>

#include "frame_buffer.h"
#include "platform/platform.h"

// The picture's name and description for what the frame buffer holds,
// shown as a square of that side: the string table's texts, the size
// written in. std::nullopt for a frame buffer that holds nothing yet.
std::optional<AccessiblePicture> DescribePicture(ImageContent content, int side);
