// Dialog units to pixels, the way the dialog manager rounds them, for
// backends that lay dialogs out themselves.
#include "native_window.h"

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

Rect DialogUnitsToPixels(int x, int y, int cx, int cy, int baseX, int baseY) {
  const int left = MulDiv(x, baseX, 4);
  const int top = MulDiv(y, baseY, 8);
  return {left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
}

int AverageCharWidth(int widthOf52Letters) { return (widthOf52Letters + 26) / 52; }
