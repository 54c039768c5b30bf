// The Qt backend's application services: icons, strings, metrics, the
// program's identity, and the texts and icons taken from templates.
#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QWidget>
#include <span>
#include <vector>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "qt_app.h"
#include "qt_dialog_template.h"
#include "qt_icon.h"
#include "resource.h"
#include "resources.h"

namespace {

TEST(BackendIcons, AppIconLoadsOnceWithBothSizes) {
  const IconHandle icon = CAppBase::Get()->LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(CAppBase::Get()->LoadIcon(IDR_APPICON), icon) << "loaded again";
  EXPECT_EQ(icon->big.size(), QSize(32, 32));
  EXPECT_EQ(icon->small.size(), QSize(16, 16));
  // Besides icon 128's two, the larger pictures drawn from the design.
  QList<QSize> sizes;
  for (const QImage& picture : icon->larger) sizes.push_back(picture.size());
  EXPECT_EQ(sizes, (QList<QSize>{{40, 40}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  for (const QImage& picture : icon->larger) {
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() * 3 / 4), picture.pixel(1, 1))
        << picture.width() << ": the triangle on its background";
  }
  EXPECT_EQ(CAppBase::Get()->LoadIcon(IDR_APPICON + 1), nullptr);
}

// The program's own pixels of icon 128 are the pictures of its .ico file,
// as Qt's own icon reader decodes the file: no pixel, row or colour moved.
TEST(BackendIcons, AppIconPicturesAreTheIconFiles) {
  const std::span<const std::byte> ico = FindIcon(IDR_APPICON);
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  std::vector<QImage> fromFile;
  for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) fromFile.push_back(reader.read());
  ASSERT_EQ(fromFile.size(), 2u);

  const IconHandle icon = CAppBase::Get()->LoadIcon(IDR_APPICON);
  ASSERT_NE(icon, nullptr);
  for (const QImage& expected : fromFile) {
    SCOPED_TRACE(expected.width());
    const QImage& ours = expected.width() == 32 ? icon->big : icon->small;
    EXPECT_EQ(ours.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(BackendIcons, MissingSizesAreScaledFromALargerPicture) {
  IconResource res;
  res.big = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
  res.big.fill(qRgb(10, 200, 30));
  QImage larger(64, 64, QImage::Format_ARGB32_Premultiplied);
  larger.fill(qRgb(200, 10, 30));
  res.larger.push_back(larger);
  struct Row {
    int side;
    QRgb colour;  // the picture it comes from
  } rows[] = {{24, qRgb(10, 200, 30)}, {40, qRgb(200, 10, 30)}, {64, qRgb(200, 10, 30)}, {96, qRgb(200, 10, 30)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.side);
    const QImage picture = PictureOfSide(res, row.side);
    EXPECT_EQ(picture.size(), QSize(row.side, row.side));
    EXPECT_EQ(picture.pixel(row.side / 2, row.side / 2), row.colour);
  }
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
