// The busy bar's job counting and the splash screen's message list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTest>
#include <thread>
#include <vector>

#include "widgets/indicator_progress_bar.h"
#include "widgets/main_window_lookup.h"
#include "widgets/splash.h"
#include "widgets/stylable.h"

using namespace corvexa;

namespace {

// Overlapping jobs are counted, so after two starts and one stop the counter is expected at 1 and
// the bar still busy. Only the second stop brings it to 0.
TEST(IndicatorProgressBarTest, BusyWhileAnyStartedJobHasNotStopped) {
  IndicatorProgressBar bar;
  EXPECT_FALSE(bar.is_busy());
  EXPECT_FALSE(bar.isTextVisible());
  EXPECT_LE(bar.maximumHeight(), 10);
  bar.start();
  bar.start();
  bar.stop();
  EXPECT_TRUE(bar.is_busy());
  EXPECT_EQ(bar.counter(), 1);
  bar.stop();
  EXPECT_FALSE(bar.is_busy());
}

// Surplus stops must not push the counter below zero: at -2, the later start would only reach -1
// and the bar would look idle while a job runs.
TEST(IndicatorProgressBarTest, StopWithoutStartStaysIdleAtZero) {
  IndicatorProgressBar bar;
  bar.stop();
  bar.stop();
  EXPECT_EQ(bar.counter(), 0);
  EXPECT_FALSE(bar.is_busy());
  bar.start();  // one start after surplus stops is busy again
  EXPECT_TRUE(bar.is_busy());
}

// No stop() is called here. The QTRY macro keeps processing events while it polls, for up to 3000
// ms, and moves on as soon as the bar is idle.
TEST(IndicatorProgressBarTest, AutoStopEndsTheJobByItself) {
  IndicatorProgressBar bar;
  bar.start(1);
  EXPECT_TRUE(bar.is_busy());
  QTRY_VERIFY_WITH_TIMEOUT(!bar.is_busy(), 3000);
  EXPECT_EQ(bar.counter(), 0);
}

// Four threads each make 200 start/stop pairs, 800 of each in all. Every stop follows a start of
// its own thread, so in whatever order they mix, the counter must end at 0.
TEST(IndicatorProgressBarTest, StartsAndStopsFromWorkerThreadsSettleIdle) {
  IndicatorProgressBar bar;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&bar] {
      for (int i = 0; i < 200; ++i) {
        bar.start();
        bar.stop();
      }
    });
  // Joining comes first because the workers hold the bar by reference and the counter is final
  // only when they have ended.
  for (auto& worker : workers) worker.join();
  QTest::qWait(50);  // queued look updates
  EXPECT_EQ(bar.counter(), 0);
  EXPECT_FALSE(bar.is_busy());
}

TEST(SplashTest, EveryLineButTheNewestEndsWithDots) {
  QPixmap picture(100, 60);
  picture.fill(Qt::white);
  Splash splash(picture);
  splash.show_message("Loading fonts");
  splash.show_message("Setting styles");
  EXPECT_EQ(splash.message(), "Loading fonts...\nSetting styles");
  // Clearing is expected to take effect with the next message: the old text stays readable until
  // show_message() replaces it.
  splash.clear_messages();
  EXPECT_EQ(splash.message(), "Loading fonts...\nSetting styles");  // clearing shows nothing new
  splash.show_message("Closing application");
  EXPECT_EQ(splash.message(), "Closing application");
}

TEST(Stylable, PathFollowsThemeAndKeepsAppPaths) {
  qApp->setProperty(STYLE_PROPERTY, "qtmodern-light");
  EXPECT_EQ(get_stylable_path("iot.svg"), "app/styles/resources/qtmodern-light/icons/iot.svg");
  EXPECT_EQ(get_stylable_path("app/img/splash.png"), "app/img/splash.png");
  qApp->setProperty(STYLE_PROPERTY, "qtmodern-dark");
  EXPECT_EQ(get_stylable_path("iot.svg"), "app/styles/resources/qtmodern-dark/icons/iot.svg");
}

// Q_OBJECT gives the class a meta-object of its own; without it the meta-object would report
// QMainWindow.
class App : public QMainWindow {  // findMainWindow looks for this class name
  Q_OBJECT
};

TEST(FindMainWindow, FindsTheAppWindowOnly) {
  // A plain main window exists before any App does, so the first lookup shows that being a
  // QMainWindow is not enough.
  QMainWindow other;
  EXPECT_EQ(findMainWindow(), nullptr);
  App app;
  EXPECT_EQ(findMainWindow(), &app);
}

}  // namespace

#include "widgets_test.moc"
