// The image display: DrawImage against its plain per-pixel form and against
// a memcpy of the bytes it writes, on each set of row kernels; and, through
// the Qt backend's window, drawing and presenting against one toolkit call
// per pixel and the same presenting, and presenting the square alone. Every
// pair does the same work but for the way it does it.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another; the
// window benchmarks run at the scale QT_SCALE_FACTOR sets, so that a run at
// 1, one at 1.25 and one at 1.5 give the cost per device pixel at each.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "draw_image.h"
#include "fill_kernels.h"
#include "frame_buffer.h"
#include "platform/platform.h"
#include "resource.h"
#include "scene.h"

namespace {

// A client area whose square has side s, at 96 dpi.
Rect ClientFor(int s) {
  return {0, 0, s + kImageMarginLeft + kImageMarginRight, s + kImageMarginTop + kImageMarginBottom};
}

// A surface over memory of that client size, as a window's would be.
struct Surface {
  explicit Surface(int s)
      : client(ClientFor(s)),
        words(static_cast<std::size_t>(client.Width()) * static_cast<std::size_t>(client.Height())),
        dc(words.data(), client.Width(), client.Height(), client.Width()) {}

  Rect client;
  std::vector<std::uint32_t> words;
  CSurface dc;
};

void BM_FillSquare(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  Surface surface(s);
  const ImageArea area = ImageAreaIn(surface.client);
  for (auto _ : state) {
    FillImageArea(surface.dc, area);
    benchmark::DoNotOptimize(surface.words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s * s);
  state.SetBytesProcessed(state.iterations() * s * s * 4);
}
BENCHMARK(BM_FillSquare)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The same on a set of row kernels other than the one the program takes.
void BM_FillSquareOn(benchmark::State& state, FillKernelSet set) {
  const FillKernelSet chosen = CurrentFillKernelSet();
  if (!UseFillKernelSet(set)) {
    state.SkipWithError("this processor lacks the kernel set");
    return;
  }
  BM_FillSquare(state);
  UseFillKernelSet(chosen);
}
BENCHMARK_CAPTURE(BM_FillSquareOn, sse2, FillKernelSet::kSse2)
    ->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillSquareOn, portable, FillKernelSet::kPortable)
    ->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_FillSquarePerPixel(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  Surface surface(s);
  const ImageArea area = ImageAreaIn(surface.client);
  for (auto _ : state) {
    FillImageAreaPerPixel(surface.dc, area);
    benchmark::DoNotOptimize(surface.words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_FillSquarePerPixel)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The floor: the same number of bytes copied, row by row into a surface of
// the same shape.
void BM_MemcpySquare(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  Surface surface(s);
  const std::vector<std::uint32_t> source(static_cast<std::size_t>(s) * static_cast<std::size_t>(s), 0xFF336699u);
  for (auto _ : state) {
    for (int y = 0; y < s; ++y) {
      std::memcpy(surface.dc.Row(y + kImageMarginTop) + kImageMarginLeft, source.data() + std::size_t(y) * s,
                  static_cast<std::size_t>(s) * 4);
    }
    benchmark::DoNotOptimize(surface.words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s * s);
  state.SetBytesProcessed(state.iterations() * s * s * 4);
}
BENCHMARK(BM_MemcpySquare)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The fill and the memcpy of its bytes taken in turns, each timed on its
// own, into the same surface: on a machine other work shares, both see the
// same load, so the ratio holds where the times of separate runs move.
void BM_FillAgainstMemcpy(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  Surface surface(s);
  const ImageArea area = ImageAreaIn(surface.client);
  const std::vector<std::uint32_t> source(static_cast<std::size_t>(s) * static_cast<std::size_t>(s), 0xFF336699u);
  using Clock = std::chrono::steady_clock;
  Clock::duration fill{}, copy{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    FillImageArea(surface.dc, area);
    benchmark::ClobberMemory();
    const Clock::time_point t1 = Clock::now();
    for (int y = 0; y < s; ++y) {
      std::memcpy(surface.dc.Row(y + kImageMarginTop) + kImageMarginLeft, source.data() + std::size_t(y) * s,
                  static_cast<std::size_t>(s) * 4);
    }
    benchmark::ClobberMemory();
    const Clock::time_point t2 = Clock::now();
    fill += t1 - t0;
    copy += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fill_us"] = std::chrono::duration<double, std::micro>(fill).count() / n;
  state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(copy).count() / n;
  state.counters["fill/memcpy"] = static_cast<double>(fill.count()) / static_cast<double>(copy.count());
}
BENCHMARK(BM_FillAgainstMemcpy)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// A render dialog that stays open while the window benchmarks run.
class CBenchDlg : public CDialogBase {
 public:
  CBenchDlg() : CDialogBase(IDD_RENDER_DIALOG) {}
};

CBenchDlg* g_pDlg = nullptr;

// Gives the dialog a client area whose image square has side s in device
// pixels, at the window's scale, as near as a whole logical size allows;
// returns the side it has (0 if the window did not take the size).
int SizeForSide(int s) {
  QWidget* window = QApplication::activeModalWidget();
  if (!window) return 0;
  const qreal ratio = window->devicePixelRatioF();
  const Rect margins = ClientFor(0);
  const QSize client(qRound((s + margins.Width() * ratio) / ratio), qRound((s + margins.Height() * ratio) / ratio));
  window->resize(client);
  for (int i = 0; i < 1000 && window->size() != client; ++i) QApplication::processEvents();
  QApplication::processEvents();
  return window->size() == client ? ImageSide(g_pDlg->GetClientRect(), g_pDlg->GetDpi()) : 0;
}

// DrawImage as a click runs it: the square drawn, then presented.
void BM_DrawImageAndPresent(benchmark::State& state) {
  const int s = SizeForSide(static_cast<int>(state.range(0)));
  if (s == 0) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  for (auto _ : state) DrawImage(g_pDlg);
  state.SetItemsProcessed(state.iterations() * s * s);
  state.counters["side"] = s;
}
BENCHMARK(BM_DrawImageAndPresent)->Arg(512)->Unit(benchmark::kMicrosecond);

// Presenting alone: the square, as drawn, put from the surface into the
// window's own pixels (the backing store) and flushed. The cost per device
// pixel is what to compare between scale factors.
void BM_PresentSquare(benchmark::State& state) {
  const int s = SizeForSide(static_cast<int>(state.range(0)));
  if (s == 0) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  DrawImage(g_pDlg);
  const ImageArea sq = ImageAreaIn(g_pDlg->GetClientRect(), g_pDlg->GetDpi());
  for (auto _ : state) {
    CSurface* dc = g_pDlg->GetDC();
    dc->MarkDrawn({sq.left, sq.top, sq.left + sq.side, sq.top + sq.side});
    g_pDlg->ReleaseDC(dc);
  }
  state.SetItemsProcessed(state.iterations() * s * s);
  state.counters["side"] = s;
  state.counters["scale"] = QApplication::activeModalWidget()->devicePixelRatioF();
}
BENCHMARK(BM_PresentSquare)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same pixels drawn into the same surface with one QPainter call per
// pixel, then presented the same way.
void BM_QPainterPerPixelAndPresent(benchmark::State& state) {
  const int s = SizeForSide(static_cast<int>(state.range(0)));
  if (s == 0) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  const std::uint8_t* buf = GetImage();
  for (auto _ : state) {
    CSurface* dc = g_pDlg->GetDC();
    const qsizetype stride = dc->Height() > 1 ? (dc->Row(1) - dc->Row(0)) * 4 : dc->Width() * 4;
    QImage target(reinterpret_cast<uchar*>(dc->Row(0)), dc->Width(), dc->Height(), stride, QImage::Format_RGB32);
    {
      QPainter painter(&target);
      for (int y = 0; y < s; ++y) {
        const std::uint8_t* row = buf + (y * IMAGE_SIZE / s) * IMAGE_SIZE * PIXEL_BYTES;
        for (int x = 0; x < s; ++x) {
          const std::uint8_t* pixel = row + (x * IMAGE_SIZE / s) * PIXEL_BYTES;
          painter.setPen(QColor(pixel[0], pixel[1], pixel[2]));
          painter.drawPoint(x + kImageMarginLeft, y + kImageMarginTop);
        }
      }
    }
    dc->MarkDrawn({kImageMarginLeft, kImageMarginTop, kImageMarginLeft + s, kImageMarginTop + s});
    g_pDlg->ReleaseDC(dc);
  }
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_QPainterPerPixelAndPresent)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QApplication app(argc, argv);
  InitScene();

  CBenchDlg dlg;
  g_pDlg = &dlg;
  QTimer::singleShot(0, [&dlg] {
    benchmark::RunSpecifiedBenchmarks();
    dlg.EndDialog(kIdOk);
  });
  dlg.DoModal();
  benchmark::Shutdown();
  return 0;
}
