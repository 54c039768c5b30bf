// The image display: DrawImage against its plain per-pixel form and against
// a memcpy of the bytes it writes, and, through the Qt backend's window,
// drawing and presenting against one toolkit call per pixel and the same
// presenting. Every pair does the same work but for the way it does it.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "draw_image.h"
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

// A render dialog that stays open while the window benchmarks run.
class CBenchDlg : public CDialogBase {
 public:
  CBenchDlg() : CDialogBase(IDD_RENDER_DIALOG) {}
};

CBenchDlg* g_pDlg = nullptr;

// Gives the dialog a client area whose image square has side s; false if
// the window did not take that size.
bool SizeForSide(int s) {
  QWidget* window = QApplication::activeModalWidget();
  if (!window) return false;
  const QSize client(ClientFor(s).Width(), ClientFor(s).Height());
  window->resize(client);
  for (int i = 0; i < 1000 && window->size() != client; ++i) QApplication::processEvents();
  QApplication::processEvents();
  return ImageSide(g_pDlg->GetClientRect()) == s;
}

// DrawImage as a click runs it: the square drawn, then presented.
void BM_DrawImageAndPresent(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  if (!SizeForSide(s)) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  for (auto _ : state) DrawImage(g_pDlg);
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_DrawImageAndPresent)->Arg(512)->Unit(benchmark::kMicrosecond);

// The same pixels drawn into the same surface with one QPainter call per
// pixel, then presented the same way.
void BM_QPainterPerPixelAndPresent(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  if (!SizeForSide(s)) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  const std::uint8_t* buf = GetImage();
  for (auto _ : state) {
    CSurface* dc = g_pDlg->GetDC();
    QImage target(reinterpret_cast<uchar*>(dc->Row(0)), dc->Width(), dc->Height(), dc->Width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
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
