// The painted player's full-screen view: a double click lends the picture
// to a full-screen window; F, F11, Escape, a double click or closing that
// window give it back, and the picture goes on painting where it returns.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "playback/live/async_painted_widget.h"
#include "playback/live/player_widget.h"

namespace corvexa::playback::test {
namespace {

// One thing a user may do during the full-screen view. The action gets both the player and the
// window, since some cases act on the picture and others on the window; leaves tells whether the
// view must end.
struct WayBack {
  const char* name;
  std::function<void(PlayerWidget&, QWidget& window)> act;
  bool leaves;
};

void PrintTo(const WayBack& c, std::ostream* os) { *os << c.name; }

void press(QWidget& window, Qt::Key key) { QTest::keyClick(&window, key); }

class PlayerFullScreenTest : public ::testing::TestWithParam<WayBack> {};

TEST_P(PlayerFullScreenTest, ADoubleClickLendsThePictureToAFullScreenWindowUntilAskedBack) {
  const WayBack& c = GetParam();
  PlayerWidget player;
  player.resize(320, 200);
  player.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
  QImage frame(64, 36, QImage::Format_RGB888);
  frame.fill(Qt::magenta);
  player.show_frame(frame, {});
  QSignalSpy changes(&player, &PlayerWidget::full_screen_changed);

  QTest::mouseDClick(player.painted(), Qt::LeftButton);
  ASSERT_TRUE(player.is_full_screen());
  QWidget* window = player.full_screen_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_EQ(player.painted()->window(), window);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_TRUE(changes.last().at(0).toBool());

  // The pointer turns null when the window is destroyed, so the deletion can be checked without
  // touching a dead object.
  QPointer<QWidget> watched(window);
  c.act(player, *window);
  QTest::qWait(50);
  // Carries out pending deleteLater() calls now, so a window that was only scheduled for deletion
  // is gone before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // For the cases that must stay, the picture has to be in the same window as before, not in a new
  // one.
  if (!c.leaves) {
    EXPECT_TRUE(player.is_full_screen());
    EXPECT_EQ(player.painted()->window(), window);
    return;
  }
  EXPECT_FALSE(player.is_full_screen());
  EXPECT_EQ(player.painted()->parentWidget(), &player);
  EXPECT_TRUE(player.painted()->isVisible());
  EXPECT_TRUE(watched.isNull()) << "the full-screen window is left behind";
  // One change for entering and one for leaving; a third would mean the return was reported twice.
  ASSERT_EQ(changes.count(), 2);
  EXPECT_FALSE(changes.last().at(0).toBool());
  // No new frame is given after the return, so a signal here shows that the picture already held
  // is being painted again in its old place.
  QSignalSpy painted(player.painted(), &AsyncPaintedWidget::frame_painted);
  EXPECT_TRUE(painted.wait(1000)) << "the picture stopped painting";
}

// The two cases that stay guard against a view that ends on just any key or click. The double
// click goes to the painted picture, which by then sits in the full-screen window.
INSTANTIATE_TEST_SUITE_P(
    Ways, PlayerFullScreenTest,
    ::testing::Values(
        WayBack{"key_f", [](PlayerWidget&, QWidget& w) { press(w, Qt::Key_F); }, true},
        WayBack{"key_f11", [](PlayerWidget&, QWidget& w) { press(w, Qt::Key_F11); }, true},
        WayBack{"key_escape", [](PlayerWidget&, QWidget& w) { press(w, Qt::Key_Escape); }, true},
        WayBack{"double_click",
                [](PlayerWidget& p, QWidget&) { QTest::mouseDClick(p.painted(), Qt::LeftButton); },
                true},
        WayBack{"window_closed", [](PlayerWidget&, QWidget& w) { w.close(); }, true},
        WayBack{"other_key_stays", [](PlayerWidget&, QWidget& w) { press(w, Qt::Key_A); }, false},
        WayBack{"single_click_stays",
                [](PlayerWidget& p, QWidget&) { QTest::mouseClick(p.painted(), Qt::LeftButton); },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Stopping during the full-screen view has to do both jobs: bring the picture back under the
// player and end its painting.
TEST(PlayerWidgetTest, StopEndsTheFullScreenViewAndThePaints) {
  PlayerWidget player;
  player.resize(320, 200);
  player.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
  player.show_full_screen();
  ASSERT_TRUE(player.is_full_screen());
  player.stop();
  EXPECT_FALSE(player.is_full_screen());
  EXPECT_FALSE(player.painted()->is_rendering());
  EXPECT_EQ(player.painted()->parentWidget(), &player);
}

}  // namespace
}  // namespace corvexa::playback::test
