// The analytics editor over a cache the test fills: drawing the stored rules,
// dragging corners through the real view, adding, deleting and renaming
// rules with the replication that follows, the background and the warning
// for a stream that is not selected.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "analytics_test_support.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/abstract_active_manipulator.h"
#include "pipelines/analytics/active_class_list.h"
#include "pipelines/analytics/analytics_host.h"
#include "pipelines/analytics/analytics_kind_page.h"
#include "pipelines/analytics/analytics_management.h"
#include "pipelines/analytics/analytics_shape.h"
#include "pipelines/analytics/graphics_widget.h"
#include "pipelines/analytics/shape_handle.h"
#include "pipelines/models/classes_select_widget.h"
#include "pipelines/models/detection_class_small_widget.h"

namespace corvexa::pipelines {
namespace {

using test::AnalyticsCache;

// The pipeline editor window as far as the analytics editor sees it; the
// dialogs are answered from the test's script and recorded.
class StandInHost : public AnalyticsHost {
public:
  // The parent passed in owns the label, so the host keeps no pointer to it.
  QWidget* create_help_page(const QString&, QWidget* parent) override {
    return new QLabel("help", parent);
  }
  // The order of the three callbacks is name prompt, confirmation, error message. They capture
  // this, so the host must outlive whatever holds them. The answers are read when a callback runs,
  // not when it is built, so a test may still set name_answer after the editor exists.
  AnalyticsDialogs analytics_dialogs() override {
    return {[this](const QString& title, const QString& prefilled) {
              // The question is recorded before the answer goes back, as title, a bar, then the
              // prefilled text.
              asked << title + "|" + prefilled;
              return name_answer;
            },
            [this](const QString& title, const QString& text) {
              asked << title + "|" + text;
              return confirm_answer;
            },
            [this](const QString& title, const QString& text) { errors << title + "|" + text; }};
  }
  // Empty until a test sets it, which gives the caller no name at all, as opposed to an empty one.
  std::optional<QString> name_answer;
  bool confirm_answer = true;
  QStringList asked;
  QStringList errors;
};

// One triangle named gate with corners (100,100), (300,100) and (300,300) in a 1920x1080 space.
// Only the editor's section is given, so a roi-filtering-stream-N section seen in a test that
// opens with this text was made by replication.
const QString STREAM2_REGION =
    "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\n"
    "[EDITOR_roi-filtering-stream-stream2]\nenable = 1\nroi-gate = 100;100;300;100;300;300\n";

// Owns a cache, a scripted host and the editor built on both. A test fills the cache through
// open(), acts on the widgets or drags in the view, and then reads the result back from the cached
// analytics file. The edited stream is always stream2; the source list decides which device
// position it has, if any.
class AnalyticsEditorTest : public ::testing::Test {
protected:
  // The cache is filled before the editor is built, so construction already sees the sources and
  // the rules. The window must have a real size and be exposed before drag() is used, because
  // scene points are turned into pixels through the view's current transform.
  void open(const QString& sources, const QString& analytics) {
    cache_.set_sources(sources);
    cache_.set_analytics(analytics);
    editor_ = std::make_unique<AnalyticsManagement>(nullptr, &host_, cache_.manager(), "stream2");
    editor_->resize(1400, 800);
    editor_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
  }
  AbstractActiveManipulator* list(AnalyticsKind kind) const {
    return editor_->page(kind)->manipulator();
  }
  // Takes coordinates as the analytics file stores them and returns whole viewport pixels. The
  // result holds only for the view's present size, zoom and scroll position.
  QPoint on_view(const QPointF& scene) const { return editor_->view()->mapFromScene(scene); }
  // The events go to the viewport because that is the widget through which a graphics view
  // receives its mouse input. The extra move halfway makes the drag pass through an intermediate
  // point: from (300,300) to (-15,1100) it is (142.5,700). The target may lie outside the picture.
  void drag(const QPointF& from, const QPointF& to) {
    QWidget* viewport = editor_->view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, on_view(from));
    QTest::mouseMove(viewport, on_view((from + to) / 2));
    QTest::mouseMove(viewport, on_view(to));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, on_view(to));
  }

  // Members are destroyed in reverse order, so the editor goes first, while the host and the cache
  // manager it was given still exist. Keep editor_ last.
  AnalyticsCache cache_;
  StandInHost host_;
  std::unique_ptr<AnalyticsManagement> editor_;
};

// stream2 is second in the source list and positions count from 0, so the device copy belongs in
// roi-filtering-stream-1.
TEST_F(AnalyticsEditorTest, AddingARegionStoresItAndReplicatesToTheStreamsPosition) {
  open("stream1,stream2", "[property]\nenable = 1\n");
  host_.name_answer = "Door";

  list(AnalyticsKind::ROI)->add_button()->click();

  // The whole list is compared, so exactly one question may have been asked; the second ROI is the
  // name offered in the prompt.
  EXPECT_EQ(host_.asked, QStringList{"Add new ROI|ROI"});
  const QString editor = "EDITOR_roi-filtering-stream-stream2";
  const QString door = cache_.analytics()->get(editor, "roi-door", "");
  // Corners are stored as x;y pairs, so eight numbers mean that a new region starts with four
  // corners. The answer Door is found under the lower-case key roi-door.
  EXPECT_EQ(door.split(';').size(), 8) << door.toStdString();
  // The defaults written at load leave enable at 0, so a 1 here shows that adding the rule
  // switched the kind on.
  EXPECT_EQ(cache_.analytics()->get(editor, "enable"), "1");
  // Comparing whole sections proves that the settings were copied along with the rule.
  EXPECT_EQ(cache_.section("roi-filtering-stream-1"), cache_.section(editor));
  // This must stop the test on failure, since item(0) would be null in an empty list.
  ASSERT_EQ(list(AnalyticsKind::ROI)->list()->count(), 1);
  EXPECT_EQ(list(AnalyticsKind::ROI)->list()->item(0)->text(), "door");
  // A second rule of the same name changes nothing.
  list(AnalyticsKind::ROI)->add_button()->click();
  // The scripted answer is still Door, so the click proposes the existing name again; the stored
  // corners must not be replaced by a fresh default shape.
  EXPECT_EQ(cache_.analytics()->get(editor, "roi-door"), door);
}

// In a low window every kind page gets the height its controls need (it
// scrolls), so the class chooser is not overlapped by the controls below it.
TEST_F(AnalyticsEditorTest, KindPagesKeepTheirHeightInALowWindow) {
  open("stream1,stream2", "[property]\nenable = 1\n");
  // Inside the console's window the editor gets what is left, however little.
  QWidget window;
  window.resize(1100, 400);
  editor_->setParent(&window);
  editor_->setMinimumSize(0, 0);  // set by its layout while it was a window of its own
  editor_->setGeometry(0, 0, 1100, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Each tab is made current before it is measured, and the pending events are processed so that
  // height() reflects the finished layout.
  for (int index = 0; index < editor_->pages().size(); ++index) {
    editor_->tabs()->setCurrentIndex(index);
    QCoreApplication::processEvents();
    AnalyticsKindPage* page = editor_->pages().at(index);
    EXPECT_GE(page->height(), page->minimumSizeHint().height())
        << editor_->tabs()->tabText(index).toStdString();
    EXPECT_TRUE(page->manipulator()->is_active()) << "the shown tab's shapes take the mouse";
  }
  // The window is a local that deletes its children when it goes out of scope. Without detaching
  // the editor here it would be deleted once by the window and again by the fixture's unique_ptr.
  editor_->setParent(nullptr);  // the fixture owns it
}

TEST_F(AnalyticsEditorTest, CornerDraggedOffThePictureIsClampedIntoTheSpace) {
  open("stream1,stream2", STREAM2_REGION);
  const auto& records = list(AnalyticsKind::ROI)->records();
  ASSERT_EQ(records.size(), 1);
  // Handles are numbered from 0 in stored order, so handle 2 is the third pair, 300;300.
  const QPointF corner = records[0].shapes[0]->handle(2)->scene_corner();
  ASSERT_EQ(corner, QPointF(300, 300));

  drag(corner, {-15, 1100});

  // Each axis is limited on its own: x goes from -15 to 0 and y from 1100 to 1080. The two corners
  // that were not dragged keep their numbers.
  EXPECT_EQ(cache_.analytics()->get("EDITOR_roi-filtering-stream-stream2", "roi-gate"),
            "100;100;300;100;0;1080");
  // A drag replicates like an added rule does, to position 1 because stream2 is the second source.
  EXPECT_EQ(cache_.analytics()->get("roi-filtering-stream-1", "roi-gate"),
            "100;100;300;100;0;1080");
}

// Runs the same drag twice, first with the direction page inactive and then with it active, so the
// missing effect of the first can only come from the inactive page.
TEST_F(AnalyticsEditorTest, OnlyTheActivePagesShapesTakeTheMouse) {
  open("stream2", STREAM2_REGION +
                      "[EDITOR_direction-detection-stream-stream2]\nenable = 1\n"
                      "direction-exit = 500;500;700;500\n");
  AnalyticsShape* region = list(AnalyticsKind::ROI)->records()[0].shapes[0];
  AnalyticsShape* exit = list(AnalyticsKind::DIR)->records()[0].shapes[0];
  EXPECT_TRUE(region->is_interactive());
  EXPECT_FALSE(exit->is_interactive());

  // The press lands exactly on the second end of the direction line, but the region page is the
  // one that is active.
  drag({700, 500}, {800, 600});
  EXPECT_EQ(cache_.analytics()->get("EDITOR_direction-detection-stream-stream2", "direction-exit"),
            "500;500;700;500");

  // Tab 3 is the direction page; tab indexes count from 0.
  editor_->tabs()->setCurrentIndex(3);
  // The shape is looked up again after the tab change, so the check does not rely on the earlier
  // object having survived it.
  exit = list(AnalyticsKind::DIR)->records()[0].shapes[0];
  EXPECT_TRUE(exit->is_interactive());
  EXPECT_FALSE(list(AnalyticsKind::ROI)->records()[0].shapes[0]->is_interactive());
  drag({700, 500}, {800, 600});
  EXPECT_EQ(cache_.analytics()->get("EDITOR_direction-detection-stream-stream2", "direction-exit"),
            "500;500;800;600");
}

TEST_F(AnalyticsEditorTest, DeletingTheLastLineTurnsTheKindOffAndRemovesTheDeviceSection) {
  open("stream2",
       "[EDITOR_line-crossing-stream-stream2]\nenable = 1\n"
       "line-crossing-fence = 10;10;20;20;30;30;40;40\n");
  ASSERT_NE(cache_.section("line-crossing-stream-0"), "<none>");
  editor_->tabs()->setCurrentIndex(2);
  // The delete button works on the selected rule, so the selection has to come before the click.
  list(AnalyticsKind::LC)->select("fence");

  list(AnalyticsKind::LC)->delete_button()->click();

  EXPECT_EQ(host_.asked.last(), "Delete confirmation|Really delete direction fence?");
  // The editor's section stays, with enable at 0 and the rule's key gone, while the device's
  // section disappears entirely.
  EXPECT_EQ(cache_.analytics()->get("EDITOR_line-crossing-stream-stream2", "enable"), "0");
  EXPECT_FALSE(
      cache_.analytics()->has_option("EDITOR_line-crossing-stream-stream2", "line-crossing-fence"));
  EXPECT_EQ(cache_.section("line-crossing-stream-0"), "<none>");
  EXPECT_EQ(list(AnalyticsKind::LC)->list()->count(), 0);
}

TEST_F(AnalyticsEditorTest, RenameAcceptsLettersAndDigitsOnly) {
  open("stream2", STREAM2_REGION);
  QListWidgetItem* item = list(AnalyticsKind::ROI)->list()->item(0);

  // Changing the item's text emits the list's itemChanged signal, as a finished in-place edit
  // does, so no edit field has to be opened.
  item->setText("my door");
  EXPECT_EQ(host_.errors, QStringList{"Error|Name must be alphanumeric"});
  // A refused name puts the stored one back into the list; otherwise the list and the file would
  // disagree.
  EXPECT_EQ(item->text(), "gate");
  EXPECT_TRUE(cache_.analytics()->has_option("roi-filtering-stream-0", "roi-gate"));

  // An accepted rename moves the corners to a new key: roi-gate goes, and roi-door2 appears in
  // lower case with the same six numbers, in the editor's section and the device's.
  item->setText("Door2");
  const QString editor = "EDITOR_roi-filtering-stream-stream2";
  EXPECT_FALSE(cache_.analytics()->has_option(editor, "roi-gate"));
  EXPECT_EQ(cache_.analytics()->get(editor, "roi-door2", ""), "100;100;300;100;300;300");
  EXPECT_EQ(cache_.analytics()->get("roi-filtering-stream-0", "roi-door2", ""),
            "100;100;300;100;300;300");
}

TEST_F(AnalyticsEditorTest, UnselectedStreamKeepsItsWorkAndShowsTheWarning) {
  open("stream1", STREAM2_REGION);

  // -1 means that the stream is not among the sources.
  EXPECT_EQ(editor_->position(), -1);
  EXPECT_TRUE(editor_->status_label()->text().contains("Because stream2 is not selected."));
  EXPECT_FALSE(editor_->property("syncing").toBool());
  // Position 0 belongs to stream1 here, so stream2's rules must not be written there, though they
  // remain listed in the editor.
  EXPECT_EQ(cache_.section("roi-filtering-stream-0"), "<none>");
  EXPECT_EQ(list(AnalyticsKind::ROI)->records().size(), 1);

  // The new list is stored before the change is announced, so a listener that reads the
  // configuration on the notice finds stream2. The null origin marks the change as coming from no
  // particular object.
  cache_.manager()->get_configuration(test::PIPELINE)->set("source", "sources", "stream2");
  cache_.manager()->get_configuration(test::PIPELINE)->notify_changed("source", nullptr);
  // The editor that is already open picks up its new position; it is not built again.
  EXPECT_EQ(editor_->position(), 0);
  EXPECT_TRUE(editor_->status_label()->text().isEmpty());
  EXPECT_TRUE(editor_->property("syncing").toBool());
}

TEST_F(AnalyticsEditorTest, MissingOrBrokenPictureLeavesAPlainCanvasOfTheSpace) {
  // The file exists but cannot be decoded as an image, which must end in the same plain canvas as
  // having no file.
  cache_.write("etc/ai/streams/stream2_background.jpg", "not a picture");
  open("stream2", "[property]\nenable = 1\n");

  EXPECT_FALSE(editor_->view()->has_background());
  EXPECT_EQ(editor_->view()->sceneRect(), QRectF(0, 0, 1920, 1080));
  // The first background shown fixes the coordinate space in the file.
  EXPECT_EQ(cache_.analytics()->get("property", "config-width"), "1920");
  EXPECT_EQ(cache_.analytics()->get("property", "config-height"), "1080");

  // Handed over directly, not read from the cache. Its 64x36 pixels have the same 16:9 shape as
  // the 1920x1080 space.
  QImage picture(64, 36, QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  editor_->set_background_img(picture);
  EXPECT_TRUE(editor_->view()->has_background());
}

TEST_F(AnalyticsEditorTest, MissingKeysGetTheirDefaultsWhenTheFileLoads) {
  open("stream2", "[property]\nenable = 1\n");
  // The strings compare keys, values and their order, so a new default or a changed order shows up
  // here.
  EXPECT_EQ(cache_.section("EDITOR_roi-filtering-stream-stream2"),
            "enable=0;inverse-roi=0;class-id=-1");
  EXPECT_EQ(cache_.section("EDITOR_overcrowding-stream-stream2"),
            "enable=0;object-threshold=1;class-id=-1");
  EXPECT_EQ(cache_.section("EDITOR_line-crossing-stream-stream2"),
            "enable=0;extended=0;mode=loose;class-id=-1");
  EXPECT_EQ(cache_.section("EDITOR_direction-detection-stream-stream2"),
            "enable=0;mode=loose;class-id=-1");
  // Defaults alone are not rules, so no device section is made even though stream2 is selected.
  EXPECT_EQ(cache_.section("roi-filtering-stream-0"), "<none>");
}

TEST_F(AnalyticsEditorTest, TheClassChooserStoresAllAsMinusOneAndOtherwiseTheIndexes) {
  // The label path is absolute, as on the device, yet the label file is written to that path below
  // the cache. The leading @ in the pipeline text resolves to etc/ai/models.
  cache_.write("etc/ai/models/detectors/people.ini",
               "[property]\nlabelfile-path = /opt/ai/models/people/labels.txt\n");
  cache_.write("opt/ai/models/people/labels.txt", "person\nbag\ncar\nbike\ndog\n");
  cache_.manager()->load_configuration_from_str(
      test::PIPELINE,
      "[source]\nsources = stream2\n[pgie]\nconfig-file-path = @detectors/people.ini\n");
  cache_.set_analytics(
      "[property]\nenable = 1\n[EDITOR_line-crossing-stream-stream2]\nclass-id = 1;3\n");
  // Built directly and not through open(), as the pipeline text is already loaded. No scene points
  // are mapped here, so the window need not be shown.
  editor_ = std::make_unique<AnalyticsManagement>(nullptr, &host_, cache_.manager(), "stream2");
  const QString section = "EDITOR_line-crossing-stream-stream2";
  ClassesSelectWidget* chooser = editor_->page(AnalyticsKind::LC)->class_list()->chooser();
  ASSERT_EQ(chooser->tiles().size(), 5);
  // Ids are label indexes from 0, so 1;3 selects bag and bike.
  EXPECT_EQ(chooser->get_selected_ids_list(), (QStringList{"1", "3"}));
  EXPECT_EQ(
      editor_->page(AnalyticsKind::ROI)->class_list()->chooser()->get_selected_ids_list().size(), 5)
      << "a section without class-id applies to all classes";

  chooser->select_all();
  // A full selection is stored as -1 and not as 0;1;2;3;4.
  EXPECT_EQ(cache_.analytics()->get(section, "class-id"), "-1");
  // Clearing first makes the two clicks start from nothing, so they leave exactly tiles 0 and 2.
  chooser->select_none();
  QTest::mouseClick(chooser->tiles().at(0), Qt::LeftButton);
  QTest::mouseClick(chooser->tiles().at(2), Qt::LeftButton);
  EXPECT_EQ(cache_.analytics()->get(section, "class-id"), "0;2");

  // Another origin changing the value moves the chooser.
  cache_.analytics()->set(section, "class-id", "4");
  // The new value replaces the selection 0;2 and is not merged with it.
  cache_.analytics()->notify_changed(section, nullptr);
  EXPECT_EQ(chooser->get_selected_ids_list(), QStringList{"4"});
}

}  // namespace
}  // namespace corvexa::pipelines

namespace corvexa::pipelines {
namespace {

// Counts the resizes of a view's viewport.
class ResizeCounter : public QObject {
public:
  int resizes = 0;
  // Returning false lets the event continue to the viewport, so counting does not alter the layout
  // being observed.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) ++resizes;
    return false;
  }
};

// Unzoomed, the picture fills the view with no scroll bars, whatever the
// view's size; zoomed in they appear. At 500x406 a scroll bar shown for a
// rounding excess used to shrink the view, refit it, hide and show again
// without end: the event loop never came back (the test's time limit ends it).
TEST(AnalyticsView, UnzoomedViewSettlesWithoutScrollBarsAndZoomedShowsThem) {
  // The first three sizes are narrower than the picture's 16:9 and the last is slightly wider
  // (641/360 is about 1.781 against 1.778), so both directions of mismatch are covered.
  for (const QSize size : {QSize(500, 406), QSize(643, 457), QSize(977, 611), QSize(641, 360)}) {
    SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    GraphicsWidget view;
    view.set_background_img(QImage(1920, 1080, QImage::Format_RGB32), QSize(1920, 1080));
    view.resize(size);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Resizes that belong to showing the window may happen during this wait. The counter is
    // installed only afterwards, so whatever it sees in the next 150 ms is unwanted layout work.
    QTest::qWait(50);
    ResizeCounter counter;
    view.viewport()->installEventFilter(&counter);
    QTest::qWait(150);
    EXPECT_EQ(counter.resizes, 0) << "the view keeps relaying itself out";
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());

    // An angle delta of 120 is one notch of an ordinary wheel. sendEvent delivers synchronously
    // and takes no ownership, so one event on the stack can be sent three times.
    QWheelEvent in(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, 120},
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendEvent(view.viewport(), &in);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    QWheelEvent out(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // Three notches out undo the three notches in, and the view must be back in the state without
    // scroll bars.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendEvent(view.viewport(), &out);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
  }
}

}  // namespace
}  // namespace corvexa::pipelines
