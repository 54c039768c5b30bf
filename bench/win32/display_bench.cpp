// The image display on the Win32 backend, under Wine or Windows, in one run:
// DrawImage (the frame buffer into the window's kept DIB section, then one
// BitBlt) against the program's original way, one GDI SetPixel call per
// pixel on the window's DC, at s = 512; the BitBlt alone beside them. Prints
// each one's time per call and the ratio.
//
// A plain timing program, not Google Benchmark, which has no mingw build
// here: each subject runs a few times for warm-up, then `rounds` timed
// calls; the median stands for it.
#include "win32_windows.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "draw_image.h"
#include "frame_buffer.h"
#include "platform/dialog_core.h"
#include "render_dlg.h"
#include "scene.h"
#include "win32_dialog.h"

namespace {

constexpr int kSide = 512;

double Now() {
  static const double kTicksPerMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / kTicksPerMs;
}

// Milliseconds per call: the median of `rounds` timed calls.
double Time(int rounds, const std::function<void()>& call) {
  for (int i = 0; i < std::max(rounds / 10, 2); ++i) call();
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const double start = Now();
    call();
    GdiFlush();
    ms.push_back(Now() - start);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void SetPixelPerPixel(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  const std::uint8_t* buf = GetImage();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint8_t* p = buf + ((y * IMAGE_SIZE / kSide) * IMAGE_SIZE + x * IMAGE_SIZE / kSide) * PIXEL_BYTES;
      SetPixel(hdc, x + kImageMarginLeft, y + kImageMarginTop, BytesToColor(p));
    }
  }
  ReleaseDC(hwnd, hdc);
}

int g_status = 1;

void CALLBACK Measure(HWND, UINT, UINT_PTR timer, DWORD) {
  CDialogBase* dlg = core::ActiveDialog();
  auto* window = dlg ? static_cast<CWin32Dialog*>(core::WindowOf(*dlg)) : nullptr;
  if (!window || !IsWindowVisible(window->Handle())) return;
  KillTimer(nullptr, timer);
  HWND hwnd = window->Handle();

  // A client area whose square is 512 x 512 at 96 dpi.
  RECT r{0, 0, kSide + kImageMarginLeft + kImageMarginRight, kSide + kImageMarginTop + kImageMarginBottom};
  AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(hwnd);
  if (dlg->GetDpi() != 96 || ImageSide(dlg->GetClientRect()) != kSide) {
    std::printf("pelora_win32_display_bench: the square is %d at %d dpi, not %d at 96\n",
                ImageSide(dlg->GetClientRect(), dlg->GetDpi()), dlg->GetDpi(), kSide);
    dlg->EndDialog(kIdCancel);
    return;
  }

  const double drawImage = Time(200, [dlg] { DrawImage(dlg); });
  const ImageArea sq = ImageAreaIn(dlg->GetClientRect(), dlg->GetDpi());
  const Rect square{sq.left, sq.top, sq.left + sq.side, sq.top + sq.side};
  const double bitBlt = Time(200, [window, square] { window->Present(square); });
  const double setPixel = Time(10, [hwnd] { SetPixelPerPixel(hwnd); });

  std::printf("Display at s = %d (%d pixels), ms per call, median:\n", kSide, kSide * kSide);
  std::printf("  DrawImage, kept DIB section + one BitBlt  %9.3f\n", drawImage);
  std::printf("  the BitBlt of the square alone            %9.3f\n", bitBlt);
  std::printf("  SetPixel per pixel on the window DC       %9.3f\n", setPixel);
  std::printf("  ratio SetPixel / DrawImage                %9.0fx  (goal: 100x or more)\n", setPixel / drawImage);
  std::fflush(stdout);
  g_status = 0;
  dlg->EndDialog(kIdOk);
}

}  // namespace

int main() {
  InitScene();
  CRenderDlg dlg;
  SetTimer(nullptr, 0, 10, Measure);
  dlg.DoModal();
  return g_status;
}
