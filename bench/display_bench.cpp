// The image display on the Qt backend: DrawImage into a render dialog's
// surface, with the picture presented as the program presents it, against
// the same drawing done with one toolkit call per pixel.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "draw_image.h"
#include "frame_buffer.h"
#include "platform/platform.h"
#include "resource.h"
#include "scene.h"

namespace {

// A window built from the render dialog's template that stays open while
// the benchmarks run.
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
  const QSize client(s + kImageMarginLeft + kImageMarginRight, s + kImageMarginTop + kImageMarginBottom);
  window->resize(client);
  for (int i = 0; i < 1000 && window->size() != client; ++i) QApplication::processEvents();
  QApplication::processEvents();
  return ImageSide(g_pDlg->GetClientRect()) == s;
}

void BM_DrawImage(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  if (!SizeForSide(s)) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  for (auto _ : state) DrawImage(g_pDlg);
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_DrawImage)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// Only the presenting part of DrawImage: the surface to the screen.
void BM_PresentOnly(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  if (!SizeForSide(s)) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  for (auto _ : state) g_pDlg->ReleaseDC(g_pDlg->GetDC());
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_PresentOnly)->Arg(512)->Unit(benchmark::kMicrosecond);

// The same pixels drawn with one QPainter call per pixel.
void BM_DrawPerPixelWithQPainter(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  QImage target(s + kImageMarginLeft + kImageMarginRight, s + kImageMarginTop + kImageMarginBottom,
                QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  const std::uint8_t* buf = GetImage();
  for (auto _ : state) {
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
  benchmark::DoNotOptimize(target.constBits());
  state.SetItemsProcessed(state.iterations() * s * s);
}
BENCHMARK(BM_DrawPerPixelWithQPainter)->Arg(512)->Unit(benchmark::kMicrosecond);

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
