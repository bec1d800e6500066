#include "calculator/app/icon_on_demand.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace calculator::app {
namespace {

QByteArray ProgramIconFile() {
  QFile file(QFileInfo(QStringLiteral(TABULON_HELP_FILE)).absolutePath() + QStringLiteral("/tabulon.ico"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The icon made at start-up gives the window system the same pictures as one decoded at once,
// through every way of asking, and through copies of it.
TEST(IconDecodedOnDemand, GivesThePicturesOfTheFile) {
  const QByteArray bytes = ProgramIconFile();
  ASSERT_FALSE(bytes.isEmpty());
  QImage direct;
  ASSERT_TRUE(direct.loadFromData(bytes, "ICO"));
  const QIcon expected(QPixmap::fromImage(direct));

  const QIcon icon = IconDecodedOnDemand(bytes, "ICO");
  EXPECT_FALSE(icon.isNull());
  const QIcon copy = icon;
  for (const QIcon* asked : {&icon, &copy}) {
    EXPECT_EQ(asked->availableSizes(), expected.availableSizes());
    for (const int side : {16, 32, 48}) {
      SCOPED_TRACE(side);
      EXPECT_EQ(asked->actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
      const QImage got = asked->pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage want = expected.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(got.isNull());
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
}  // namespace calculator::app
