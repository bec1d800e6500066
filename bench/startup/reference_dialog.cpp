// The yardstick for the calculator's start-up: the smallest Qt Widgets dialog, a label and a
// button, that reports its first paint the way tabulon does ("first-paint N us" on standard
// output) and ends right after it.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

namespace {

class ReferenceDialog final : public QDialog {
 public:
  explicit ReferenceDialog(std::chrono::steady_clock::time_point started) : started_(started) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), this));
    auto* button = new QPushButton(QStringLiteral("Quit"), this);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(button);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (reported_) return;
    reported_ = true;
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    std::printf("first-paint %lld us\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }

 private:
  std::chrono::steady_clock::time_point started_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  ReferenceDialog dialog(started);
  dialog.show();
  return QApplication::exec();
}
