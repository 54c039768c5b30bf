// The Qt backend's application services: icons, strings, metrics, the
// program's identity, and the texts and icons taken from templates.
#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImageWriter>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "qt_app.h"
#include "qt_dialog_template.h"
#include "qt_icon.h"
#include "resource.h"
#include "resources.h"

namespace {

// Calls the backend's lookup and conversion functions directly and compares what they return, with
// no dialog running and no widget shown. Icon handles come from the one application object, so
// repeated loads can be compared by pointer, while raw icon bytes go through the decoder alone.
// The last test joins several steps: a template gives the font, the font gives the units, and the
// units size the labels being measured.
TEST(BackendIcons, AppIconLoadsOnceWithBothSizes) {
  const IconHandle icon = CAppBase::Get()->LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(CAppBase::Get()->LoadIcon(IDR_APPICON), icon) << "loaded again";
  EXPECT_EQ(icon->big.size(), QSize(32, 32));
  EXPECT_EQ(icon->small.size(), QSize(16, 16));
  // Besides icon 128's two, the larger pictures drawn from the design.
  QList<QSize> sizes = icon->icon.availableSizes();
  // Sorted by width because the order of the sizes is not what is tested; the widths all differ,
  // so the result is unambiguous.
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {40, 40}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  for (const QImage& picture : icon->larger) {
    // In a 64 x 64 picture this compares (32, 48) with (1, 1).
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() * 3 / 4), picture.pixel(1, 1))
        << picture.width() << ": the triangle on its background";
  }
  EXPECT_EQ(CAppBase::Get()->LoadIcon(IDR_APPICON + 1), nullptr);
}

TEST(BackendIcons, MissingSizesAreScaledFromALargerImage) {
  QImage only(48, 48, QImage::Format_ARGB32);
  // One flat opaque colour, so scaling cannot change it and the pixel check below can be exact.
  only.fill(qRgb(10, 200, 30));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "ico").write(only));

  const IconResource res = DecodeIcon(buffer.data());
  EXPECT_EQ(res.big.size(), QSize(32, 32));
  EXPECT_EQ(res.small.size(), QSize(16, 16));
  EXPECT_EQ(res.small.pixel(8, 8), qRgb(10, 200, 30));
  EXPECT_TRUE(DecodeIcon(QByteArray("not an icon")).big.isNull());
}

TEST(BackendServices, StringsMetricsAndIdentity) {
  EXPECT_EQ(LoadResString(IDS_ABOUTBOX), std::string(FindString(IDS_ABOUTBOX)));
  // Without this, two empty strings would satisfy the comparison above.
  EXPECT_FALSE(LoadResString(IDS_ABOUTBOX).empty());
  EXPECT_EQ(LoadResString(4242), "");
  EXPECT_EQ(GetSystemMetric(kMetricIconWidth), 32);
  EXPECT_EQ(GetSystemMetric(kMetricIconHeight), 32);

  SetApplicationIdentity();
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Pelora"));
  EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.1"));
}

TEST(BackendTemplates, StaticTextsShowAccessKeysOnlyWithoutNoPrefix) {
  struct Case {
    const char* text;
    unsigned style;
    const char* shown;
  };
  // With style 0 a single & is dropped, a doubled one becomes one, and one at the very end stays.
  const Case cases[] = {
      {"Pelora Version 1.0", kCtlNoPrefix, "Pelora Version 1.0"},
      {"R&D && Co", kCtlNoPrefix, "R&D && Co"},
      {"R&D && Co", 0, "RD & Co"},
      {"trailing &", 0, "trailing &"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StaticText(c.text, c.style), QString::fromUtf8(c.shown));
  }
}

// The About box's texts, the version and the copyright notice, each shown
// whole on its one line in the dialog font: none runs past its control.
TEST(BackendTemplates, AboutBoxTextsFitTheirLines) {
  const DialogTemplate* about = FindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(about, nullptr);
  QWidget parent;
  // Set before measuring, since the units come from this font and child labels inherit it.
  parent.setFont(DialogFont(*about));
  const DialogUnits units = MeasureDialogUnits(parent.font(), parent.logicalDpiY());
  int texts = 0;
  for (const ControlTemplate& ctl : about->controls) {
    if (ctl.kind != ControlKind::Text) continue;
    ++texts;
    auto* label = qobject_cast<QLabel*>(CreateControl(ctl, units, &parent));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
  }
  // Keeps the loop from passing without having measured anything.
  EXPECT_EQ(texts, 2);
}

}  // namespace
