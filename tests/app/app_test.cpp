// The main window: exit question with its countdown, the close paths,
// full screen and the busy bar's notifications.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/app.h"
#include "app/logo_toolbar.h"
#include "conn/device_discoverer.h"
#include "conn/device_measurements.h"
#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "core/utilities.h"
#include "shell/colored_tab_widget.h"
#include "shell/left_navigation.h"
#include "widgets/indicator_progress_bar.h"
#include "widgets/main_window_lookup.h"
#include "widgets/splash.h"

using namespace corvexa;

namespace {

// Watches for exit questions while a close runs, counts them and answers them
// with the given button, or leaves them to their own countdown.
class QuestionWatcher {
public:
  // Create it before the close starts: close() blocks inside the modal question, and only this
  // timer, served by the question's own event loop, can look at it.
  explicit QuestionWatcher(std::optional<QMessageBox::StandardButton> answer) : answer_(answer) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    // Polls far more often than the 30 ms countdown tick, so that few captions are missed.
    poll_.start(5);
  }
  int questions() const { return questions_; }
  QStringList yes_captions() const { return captions_; }

private:
  // Counts a box when it first appears, notes each change of its Yes caption, then clicks the
  // chosen answer, if there is one.
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // The same box is seen by many polls. Its pointer is only compared, so it may outlive the box.
    if (box != current_) {
      current_ = box;
      ++questions_;
    }
    const QString caption = box->button(QMessageBox::Yes)->text();
    if (captions_.isEmpty() || captions_.last() != caption) captions_.append(caption);
    // Comes last because the click ends the question, and the box must not be touched afterwards.
    if (answer_) box->button(*answer_)->click();
  }

  std::optional<QMessageBox::StandardButton> answer_;
  QTimer poll_;
  QMessageBox* current_ = nullptr;
  int questions_ = 0;
  QStringList captions_;
};

class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    QPixmap picture(200, 100);
    picture.fill(Qt::black);
    splash_ = std::make_unique<Splash>(picture);
    AppTiming timing;
    // The timing has to be filled in before App is constructed, as it is passed to the
    // constructor.
    timing.exit_question.tick_ms = 30;  // the countdown runs in a third of a second
    app_ = std::make_unique<App>(splash_.get(), timing);
    app_->show();
    // The tests send keys and check visibility, which needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.get()));
  }

  // Declared before app_, which holds a bare pointer to it, so the window is destroyed first.
  std::unique_ptr<Splash> splash_;
  std::unique_ptr<App> app_;
};

TEST_F(AppTest, IsTheFindableMainWindowWithItsParts) {
  EXPECT_EQ(findMainWindow(), app_.get());
  EXPECT_EQ(app_->windowTitle(), QString::fromUtf8("Corvexa™"));
  EXPECT_EQ(app_->logo_toolbar()->objectName(), "Logo");
  auto* splitter = app_->findChild<QSplitter*>();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->count(), 2);
  EXPECT_FALSE(splitter->isCollapsible(0));
  EXPECT_FALSE(splitter->isCollapsible(1));
}

TEST_F(AppTest, UnansweredQuestionClosesByItselfWithCloseSequence) {
  QuestionWatcher watcher(std::nullopt);
  // Blocks until the countdown has answered, and returns true because the close event was
  // accepted.
  EXPECT_TRUE(app_->close());
  EXPECT_FALSE(app_->isVisible());
  EXPECT_EQ(watcher.questions(), 1);
  // Every step of the close sequence, announced in its order.
  EXPECT_EQ(splash_->messages(),
            (QStringList{"Closing application", "Stopping all running jobs", "Closing all windows",
                         "Closing shared data synchronizer", "Disconnecting all opened connections",
                         "Stopping latency measurements", "Stopping device discovery"}));
  EXPECT_TRUE(app_->services().cman->is_closing());
  // The caption counts down from "Yes 10s"; the tenth tick answers.
  ASSERT_FALSE(watcher.yes_captions().isEmpty());
  EXPECT_TRUE(watcher.yes_captions().contains("Yes 10s"));
  // Either caption will do, since a poll can miss one of the last ticks on a busy machine.
  EXPECT_TRUE(watcher.yes_captions().contains("Yes 2s") ||
              watcher.yes_captions().contains("Yes 1s"));
}

TEST_F(AppTest, CtrlQThenYesAsksOnlyOnce) {
  QuestionWatcher watcher(QMessageBox::Yes);
  QTest::keyClick(app_.get(), Qt::Key_Q, Qt::ControlModifier);
  // The key press may return before the window is gone, so the check is repeated for up to three
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(!app_->isVisible(), 3000);
  // One question for the whole way from the shortcut to the hidden window: a close that follows
  // the Yes must not ask again.
  EXPECT_EQ(watcher.questions(), 1);
  EXPECT_TRUE(app_->in_close_sequence());
}

TEST_F(AppTest, AnsweringNoKeepsEverythingRunning) {
  // A registered device, so that the connections have something to work on.
  app_->services().registry->replace_all(QJsonArray{QJsonObject{{"type", "device"},
                                                                {"id", "d1"},
                                                                {"name", "cam"},
                                                                {"ip", "127.0.0.1:1"},
                                                                {"user_role", "viewer"},
                                                                {"auto_reconnect", false}}});
  app_->services().cman->defered_start();
  splash_->show_message("Creating main app");
  QuestionWatcher watcher(QMessageBox::No);
  // A refused close event makes close() return false and leaves the window open.
  EXPECT_FALSE(app_->close());
  EXPECT_TRUE(app_->isVisible());
  app_->closeShortcut();
  EXPECT_TRUE(app_->isVisible());
  EXPECT_FALSE(app_->in_close_sequence());
  // One question from close() and one from closeShortcut(), so both ways out ask and both respect
  // the No.
  EXPECT_EQ(watcher.questions(), 2);
  EXPECT_FALSE(splash_->messages().contains("Closing application"));
  EXPECT_FALSE(splash_->messages().contains("Stopping all running jobs"));

  // The connections and their workers still take work.
  conn::SecuredConnectionManager* cman = app_->services().cman;
  EXPECT_FALSE(cman->is_closing());
  QSignalSpy statuses(cman, &conn::SecuredConnectionManager::connection_status_changed);
  // The device's address is port 1 on the local host, where no service is expected. The attempt
  // should end in ERROR, and reaching that state proves that a worker still ran it.
  EXPECT_TRUE(cman->connect_async("d1"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // May be null until the attempt has made its connection, hence the check before the status
        // is read.
        const auto connection = cman->get_connection("d1");
        return connection && connection->connection_status == conn::ConnectionStatus::ERROR;
      },
      15000))
      << "the attempt never ran";
  EXPECT_GE(statuses.count(), 2);
  // So do the latency measurement and the discovery.
  QSignalSpy pings(app_->services().mman, &conn::DeviceMeasurements::tcp_ping);
  // Called directly to start a measurement, without waiting for the manager's own signal.
  app_->services().mman->on_connection_status_changed("d1");
  EXPECT_TRUE(pings.wait(10000)) << "the latency measurement stopped";
  app_->services().disco_man->start_discovery();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return app_->services().disco_man->discovery_in_progress(); }, 5000));
}

TEST_F(AppTest, F11TwiceReturnsToMaximised) {
  app_->showMaximized();
  // Window states can change with a delay, so each step waits for the state before the next key is
  // sent.
  QTRY_VERIFY(app_->windowState().testFlag(Qt::WindowMaximized));
  QTest::keyClick(app_.get(), Qt::Key_F11);
  QTRY_VERIFY(app_->isFullScreen());
  QTest::keyClick(app_.get(), Qt::Key_F11);
  QTRY_VERIFY(!app_->isFullScreen());
  // Leaving full screen must bring back the earlier state and not the normal window size.
  EXPECT_TRUE(app_->windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(AppTest, IndicatorNotifiesAndCountsJobs) {
  QSignalSpy working(app_.get(), &App::indicate_working);
  QSignalSpy stopped(app_.get(), &App::indicate_stop);
  app_->start_inidicator(5);
  app_->start_inidicator();
  app_->stop_inidicator();
  // Two starts and one stop leave one job open, so the bar must still be busy.
  EXPECT_TRUE(app_->busy_bar()->is_busy());
  ASSERT_EQ(working.count(), 2);
  // The first signal carries the 5 given to the first start.
  EXPECT_EQ(working.at(0).at(0).toInt(), 5);
  EXPECT_EQ(stopped.count(), 1);
}

// The left pane folds down to its icon tabs; the tree beside them goes.
TEST_F(AppTest, CollapseAndRestoreSplitter) {
  auto* splitter = app_->findChild<QSplitter*>();
  // Taken before the collapse, as the restore must bring back exactly these sizes.
  const QList<int> before = splitter->sizes();
  app_->collapseSplitter(true);
  EXPECT_LT(splitter->sizes().value(0), before.value(0));
  EXPECT_LE(splitter->sizes().value(0), app_->get_left_navigation()->minimumWidth());
  app_->restoreSplitter();
  EXPECT_EQ(splitter->sizes(), before);
}

// Every button that shows only an icon says what it does; so do the icon
// tabs of the left navigation.
TEST_F(AppTest, IconOnlyButtonsAndTabsHaveTooltips) {
  // Collects every offender, so that one run names them all.
  QStringList silent;
  for (QAbstractButton* button : app_->findChildren<QAbstractButton*>()) {
    // isVisibleTo skips buttons hidden inside the window, whatever the state of the window itself.
    if (!button->text().isEmpty() || !button->isVisibleTo(app_.get())) continue;
    if (button->toolTip().isEmpty())
      silent << button->objectName() + " in " + button->parentWidget()->metaObject()->className();
  }
  EXPECT_TRUE(silent.isEmpty()) << silent.join(", ").toStdString();
  // Tabs are not QAbstractButton children, so the search above doesn't find them and they need a
  // loop of their own.
  QTabWidget* tabs = app_->get_left_navigation()->tabs();
  for (int index = 0; index < tabs->count(); ++index)
    EXPECT_FALSE(tabs->tabToolTip(index).isEmpty()) << index;
}

}  // namespace
