/*
 * Puts off decoding an icon until Qt first needs its picture. The QIcon handed out wraps an engine
 * that forwards paint, size and pixmap requests to a shared holder, which decodes on the first
 * request and answers later ones from the result.
 */
#include "calculator/app/icon_on_demand.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace calculator::app {
namespace {

// Decodes once; copies of the icon share the result.
class DecodedOnce {
 public:
  DecodedOnce(QByteArray bytes, const char* format) : bytes_(std::move(bytes)), format_(format) {}

  const QIcon& Icon() {
    // The flag is set even when decoding fails, so bad bytes give an empty icon once and are not
    // tried again.
    if (!decoded_) {
      QImage image;
      image.loadFromData(bytes_, format_.constData());
      icon_ = QIcon(QPixmap::fromImage(image));
      decoded_ = true;
      bytes_.clear();
    }
    return icon_;
  }

 private:
  QByteArray bytes_;
  QByteArray format_;
  QIcon icon_;
  bool decoded_ = false;
};

class OnDemandIconEngine final : public QIconEngine {
 public:
  explicit OnDemandIconEngine(std::shared_ptr<DecodedOnce> source) : source_(std::move(source)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    source_->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return source_->Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The ratio 1.0 takes the size as device pixels, so it is not scaled a second time on a
    // high-density screen.
    return source_->Icon().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return source_->Icon().availableSizes(mode, state);
  }
  // Answered without asking the source, since that would force the decoding.
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("decoded-on-demand"); }
  // The clone shares the source, so whichever copy is asked first decodes for both.
  QIconEngine* clone() const override { return new OnDemandIconEngine(source_); }

 private:
  std::shared_ptr<DecodedOnce> source_;
};

}  // namespace

QIcon IconDecodedOnDemand(QByteArray fileBytes, const char* format) {
  return QIcon(new OnDemandIconEngine(std::make_shared<DecodedOnce>(std::move(fileBytes), format)));
}

}  // namespace calculator::app
