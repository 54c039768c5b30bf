// The bytes the scene's two colours are stored as, red first: those
// ColorToBytes makes of the background (0.25, 0.4, 0.5) and of the
// triangle (1, 0.9, 0.5). Written here once for every test that looks for
// them in a picture.
#pragma once

#include <cstdint>

constexpr std::uint8_t kTriangleBytes[3] = {255, 230, 127};
constexpr std::uint8_t kBackgroundBytes[3] = {63, 102, 127};
