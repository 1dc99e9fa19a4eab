// Drag and drop in the device tree with the mouse, on a real X display: the
// press, the moves that start the drag and the release that drops, as the
// window system delivers them. The drop is stored in the registry.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "core/settings.h"
#include "devices/tree_settings.h"
#include "shell/tree.h"
#include "support/registry_records.h"
#include "support/test_shell_window.h"

namespace corvexa::devices {
namespace {

QJsonObject group(const QString& id, const QString& name) {
  return test::RecordBuilder::group(id, name);
}

QJsonObject device(const QString& id, const QString& name, const QString& parent = {}) {
  return test::RecordBuilder::device(id, name).in_group(parent).ip("10.0.0.1");
}

QJsonObject stored(const QString& id) {
  for (const QJsonValue& value : get_database())
    if (value.toObject().value("id").toString() == id) return value.toObject();
  return {};
}

class DeviceTreeMouseDrag : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    save_database({group("g1", "site north"), group("g2", "site south"), device("d1", "gate"),
                   device("d2", "door", "g2")});
    tree_ = std::make_unique<TreeSettings>(window_.services());
    tree_->resize(500, 400);
    tree_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    view_ = tree_->tree();
  }

  QPoint centre_of(const char* type, const QString& id) const {
    QTreeWidgetItem* item = tree_->tree_widget()->find_item(type, id);
    const QRect rect = view_->visualItemRect(item);
    // Over the item's text: a drop left of it is refused on purpose.
    return QPoint(rect.left() + 30, rect.center().y());
  }

  // Presses on `from` and drags to `to`; the moves after the drag began run
  // inside the drag's own event loop, so they are queued before it starts.
  void drag(QPoint from, QPoint to) {
    QWindow* window = view_->window()->windowHandle();
    auto at = [this](QPoint point) { return view_->viewport()->mapTo(view_->window(), point); };
    const int distance = QApplication::startDragDistance() + 5;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(from));
    QTimer::singleShot(50, [=] {
      for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(window, at(from + (to - from) * step / 5), 20);
      QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(to), 20);
    });
    QTest::mouseMove(window, at(from + QPoint(distance, 0)), 20);
    QTest::mouseMove(window, at(from + QPoint(distance * 2, 0)), 20);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }

  test::TestShellWindow window_;
  std::unique_ptr<TreeSettings> tree_;
  QTreeWidget* view_ = nullptr;
};

TEST_F(DeviceTreeMouseDrag, ADeviceDraggedOntoAGroupMovesIntoIt) {
  drag(centre_of("device", "d1"), centre_of("group", "g1"));
  EXPECT_TRUE(QTest::qWaitFor([] { return stored("d1").value("group_id") == "g1"; }, 5000))
      << "stored group: " << stored("d1").value("group_id").toString().toStdString();
  QTreeWidgetItem* moved = tree_->tree_widget()->find_item("device", "d1");
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->parent(), nullptr);
  EXPECT_EQ(shell::Tree::item_record(moved->parent()).value("id").toString(), "g1");
}

// An item stays under its own top-level group: dropping a device of one site
// onto another site is refused, and nothing is stored.
TEST_F(DeviceTreeMouseDrag, ADeviceCannotLeaveItsTopLevelGroup) {
  tree_->tree_widget()->expand_all_items();
  const QByteArray before = QJsonDocument(get_database()).toJson();
  drag(centre_of("device", "d2"), centre_of("group", "g1"));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(stored("d2").value("group_id").toString(), "g2");
  EXPECT_EQ(QJsonDocument(get_database()).toJson(), before);
}

}  // namespace
}  // namespace corvexa::devices
