// How much memory a backend's drawing surface holds for a client size, and
// the largest it makes.
#include "native_window.h"

#include <algorithm>
#include <cstdint>

namespace {

std::int64_t Area(PixelSize size) { return static_cast<std::int64_t>(size.width) * size.height; }

// Within the bound: at most kSurfaceSlack times the words `size` needs
// (and at least one word, for an empty size).
bool WithinBound(PixelSize held, PixelSize size) {
  return Area(held) <= kSurfaceSlack * std::max<std::int64_t>(Area(size), 1);
}

}  // namespace

PixelSize SurfaceCapacity(PixelSize held, PixelSize size) {
  size = {std::max(size.width, 0), std::max(size.height, 0)};
  const bool fits = size.width <= held.width && size.height <= held.height;
  if (fits && Area(held) > 0 && WithinBound(held, size)) return held;
  const PixelSize both{std::max({held.width, size.width, 1}), std::max({held.height, size.height, 1})};
  if (!fits && WithinBound(both, size)) return both;
  return {std::max(size.width, 1), std::max(size.height, 1)};
}

PixelSize SurfaceBound(PixelSize size) {
  const int width = std::clamp(size.width, 0, kMaxSurfaceSide);
  const std::int64_t rows = width > 0 ? kMaxSurfaceArea / width : kMaxSurfaceSide;
  return {width, static_cast<int>(std::min<std::int64_t>({std::max(size.height, 0), kMaxSurfaceSide, rows}))};
}
