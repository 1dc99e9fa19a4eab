// The smallest Qt Widgets program with a main window, measured by
// startup_bench beside the console with the same method: it takes the same
// options and prints the same line when its window is first shown.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

class Window : public QMainWindow {
protected:
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("main window shown at monotonic %lld ns\n",
                now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int at = int(QApplication::arguments().indexOf("--quit-after-ms"));
  const int quit_after_ms = at > 0 ? QApplication::arguments().value(at + 1).toInt() : 0;
  Window window;
  window.setCentralWidget(new QLabel("Hello"));
  window.resize(1600, 900);
  window.show();
  QTimer::singleShot(quit_after_ms, &application, &QApplication::quit);
  return QApplication::exec();
}
