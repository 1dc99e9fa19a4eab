// The alerts dashboard window over a real alerts store: read marks that wait
// for the alert to stay selected, attachment downloads retried on selection,
// the overall status, alerts of other devices, the details' texts and link
// buttons, favourites, saving the configuration and the table's columns.

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "alerts_dashboard_fixture.h"
#include "config/raw_config_parser_notifable.h"
#include "dashboards/alerts/alert_area.h"
#include "dashboards/alerts/alert_details_widget.h"
#include "dashboards/alerts/alerts_dashboard_header.h"
#include "dashboards/alerts/attachment_player.h"
#include "dashboards/alerts/dashboard_config_panel.h"
#include "dashboards/alerts/devices_selection_tree.h"
#include "dashboards/alerts/notification_sound_player.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_model.h"

namespace corvexa::dashboards::test {
namespace {

// Most tests here run one path: alerts go into the store, a window opens over a dashboard built
// from chosen serials, the model fills, and then a table selection or a button drives the change
// under check. Rows arrive through the event loop, so a test waits for them before it selects one.
// A change that must come is polled for up to three seconds, while one that must not come gets a
// fixed wait first, because its check would already pass at once. Row numbers rest on the table
// listing the newest alert first.
constexpr double OLDER = 1709647629123.0;
// It is 10000 later than OLDER, so with both inserted this alert takes row 0 and OLDER takes row
// 1. Both values are whole numbers below 2^53, which a double holds exactly, so timestamps may be
// compared with ==.
constexpr double NEWER = 1709647639123.0;

// Reads what the model holds at the moment of the call. The polling lambdas call it anew on each
// round, since a value fetched once would never show a later refresh.
QVariant value_of(AlertsModel* model, int row, const char* column) {
  return model->record(row).value(QString::fromLatin1(column));
}

// ASSERT_EQ returns from the function it stands in, so this helper has to return void, and a
// failed selection is recorded while the calling test still runs on.
void select(AlertArea* area, int row) {
  area->table()->selectRow(row);
  ASSERT_EQ(area->table()->currentIndex().row(), row);
}

class AlertsDashboardWindowTest : public AlertsDashboardFixture {};

TEST_F(AlertsDashboardWindowTest, MarksReadOnlyWhatStaysSelectedAndInBothTabs) {
  insert({SN_GATE, OLDER});
  insert({SN_GATE, NEWER});
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  AlertsModel* all = window->main_model();
  wait_for_rows(all, 2);
  // The search tab has a model of its own over the same alerts. It must hold both rows before the
  // selection, so that the later checks can show the mark arriving there as well.
  window->search_area()->search();  // no words: every alert of the dashboard
  wait_for_rows(window->search_model(), 2);

  select(window->all_alerts(), 0);
  select(window->all_alerts(), 1);  // moved on at once: row 0 must stay unread
  // Twice the read delay is enough for a mark started by the brief selection of row 0 to have
  // fired, which gives the check for 0 its meaning. Row 1, still selected, is polled instead, as
  // its mark may take longer to reach the models.
  QTest::qWait(int(options_.read_delay.count()) * 2);
  EXPECT_EQ(value_of(all, 0, "is_read").toInt(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return value_of(all, 1, "is_read").toInt() == 1; }, 3000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return value_of(window->search_model(), 1, "is_read").toInt() == 1; }, 3000));
  // Checked after row 1 turned read in this same model, so the value comes from after the mark
  // arrived and not from the first load.
  EXPECT_EQ(value_of(window->search_model(), 0, "is_read").toInt(), 0);
}

TEST_F(AlertsDashboardWindowTest, DownloadsAgainOnlyWhatFailedOrWaitsAndStaysSelected) {
  // The third case repeats the first one's state but moves the selection away, so staying selected
  // is all that separates them. The fourth stays selected and must still cause no download,
  // because its state is neither failed nor waiting.
  const struct {
    AlertAttachmentStatus state;
    bool stays_selected;
    bool downloads;
  } cases[] = {
      {AlertAttachmentStatus::ERROR, true, true},
      {AlertAttachmentStatus::WAITING, true, true},
      {AlertAttachmentStatus::ERROR, false, false},
      {AlertAttachmentStatus::NONE, true, false},
  };
  // The store keeps its alerts from case to case, so each case moves 1000 further on and its own
  // alert becomes the newest one.
  double timestamp = OLDER;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    timestamp += 1000;
    Alert alert{SN_GATE, timestamp};
    alert.attachments_status = int(c.state);
    alert.is_read = 1;  // no read mark, whose update would look like a download
    insert(alert);
    // The companion lies between this case's alert and the previous one: in the first case the
    // alert is at OLDER + 1000 and the companion at OLDER + 500. That guarantees a row below the
    // tested one to move to, even when the store was empty before.
    insert({SN_GATE, timestamp - 500, "other", "", "crisis", "", 0, "", 1});
    auto window = open(make_dashboard("Gate", {SN_GATE}));
    // Two more alerts are in the store with each case, so the number to wait for is the model's
    // own total and not a constant.
    wait_for_rows(window->main_model(), window->main_model()->get_total_row_count());
    // The spy has to exist before the selection, or a change made quickly after it would be
    // missed.
    QSignalSpy changes(sync_->alerts(), &AlertsDataSync::record_changed);
    // The row is looked up by timestamp instead of being assumed. The result is -1 when the alert
    // is not in the model, which the assertion below turns into a clear failure before anything is
    // selected.
    const int row = [&] {
      for (int r = 0; r < window->main_model()->rowCount(); ++r)
        if (value_of(window->main_model(), r, "created_timestamp").toDouble() == timestamp)
          return r;
      return -1;
    }();
    ASSERT_GE(row, 0);
    select(window->all_alerts(), row);
    // No event loop runs between the two selections, so the first one is given up before its
    // attachment delay can pass.
    if (!c.stays_selected) select(window->all_alerts(), row + 1);
    QTest::qWait(int(options_.attachment_delay.count()) * 4);
    // Only changes carrying this alert's timestamp count, so an update of another row cannot pass
    // for the download. A case that expects none adds just 100 ms, since four attachment delays
    // have gone by already.
    const bool downloaded = QTest::qWaitFor(
        [&] {
          for (const QList<QVariant>& change : changes)
            if (change.at(0).toDouble() == timestamp) return true;
          return false;
        },
        c.downloads ? 3000 : 100);
    EXPECT_EQ(downloaded, c.downloads);
    // Ends this window's work before the next case opens another one over the same store.
    window->stop();
  }
}

// A single device that is offline is counted as three separate problems, so the number in the text
// is not the number of devices.
TEST_F(AlertsDashboardWindowTest, OneOfflineDeviceIsThreeProblems) {
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  // The status is worked out after opening. The test therefore waits for the first signal before
  // it reads the current status and the header button, which must agree in text and state.
  QSignalSpy statuses(window.get(), &AlertsDashboardMainWidget::overall_status);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !statuses.isEmpty(); }, 3000));
  EXPECT_EQ(window->current_status().message, "3 problems");
  EXPECT_EQ(window->current_status().state, "error");
  EXPECT_EQ(window->header()->status_button()->text(), "3 problems");
  EXPECT_EQ(window->header()->status_button()->property("status").toString(), "error");
}

// An empty device list selects nothing; it must not be taken as no filter at all. The inserted
// alert is there to show up if it were.
TEST_F(AlertsDashboardWindowTest, WithoutDevicesWarnsAndShowsNoAlerts) {
  insert({SN_GATE, OLDER});
  auto window = open(make_dashboard("Empty", {}));
  QTest::qWait(50);
  EXPECT_EQ(window->header()->status_button()->text(), "No devices selected");
  EXPECT_EQ(window->header()->status_button()->property("status").toString(), "warning");
  EXPECT_EQ(window->header()->config_button()->property("status").toString(), "warning");
  EXPECT_EQ(window->main_model()->rowCount(), 0);
}

// The first half would also pass if announcements reached nothing at all. The second half repeats
// the same steps with the dashboard's own device, which shows that the path works and that the
// serial made the difference.
TEST_F(AlertsDashboardWindowTest, AlertsOfOtherDevicesNeitherReloadNorSound) {
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  QSignalSpy resets(window->main_model(), &QAbstractItemModel::modelReset);
  QSignalSpy sounds(window->sound_player(), &NotificationSoundPlayer::play_requested);
  insert({SN_YARD, NEWER});
  announce(SN_YARD, 1);
  QTest::qWait(100);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(sounds.count(), 0);
  EXPECT_EQ(window->main_model()->rowCount(), 0);

  insert({SN_GATE, NEWER});
  announce(SN_GATE, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sounds.count() == 1; }, 3000));
  // The yard's alert is in the store by now too, so a single row means that the reload kept to the
  // dashboard's devices.
  EXPECT_EQ(window->main_model()->rowCount(), 1);
}

TEST_F(AlertsDashboardWindowTest, DetailsShowTheLinksTheTagsAllowAndReducedMessage) {
  const struct {
    const char* tags;
    bool stream_archive;
    bool pipeline_buttons;
  } cases[] = {
      {"", false, false},
      {R"({"pipeline": "people"})", false, true},
      {R"({"source": "cam-1"})", true, false},
      {R"({"pipeline": "people", "source": "cam-1"})", true, true},
  };
  double timestamp = OLDER;
  for (const auto& c : cases) {
    // Distinct timestamps fix the row order: the cases get OLDER + 1 to OLDER + 4, so the last
    // case is row 0 and the first is row 3.
    timestamp += 1;
    Alert alert{SN_GATE, timestamp};
    alert.tags = c.tags;
    alert.message = "a\n\nb";
    insert(alert);
  }
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  wait_for_rows(window->main_model(), 4);
  AlertDetailsWidget* details = window->all_alerts()->details();
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[3 - i];  // newest first
    SCOPED_TRACE(c.tags);
    select(window->all_alerts(), i);
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also depend
    // on every parent being shown.
    EXPECT_EQ(!details->stream_archive_button()->isHidden(), c.stream_archive);
    EXPECT_EQ(!details->pipeline_archive_button()->isHidden(), c.pipeline_buttons);
    EXPECT_EQ(!details->pipeline_live_button()->isHidden(), c.pipeline_buttons);
    EXPECT_EQ(details->message_label()->text(), "a\nb");
    EXPECT_FALSE(details->message_label()->wordWrap());
  }
  // No connected connection for the serial: the buttons open nothing.
  details->pipeline_live_button()->click();
  details->pipeline_archive_button()->click();
  details->stream_archive_button()->click();
  EXPECT_TRUE(live_items_.isEmpty());
  EXPECT_TRUE(archive_items_.isEmpty());
}

TEST_F(AlertsDashboardWindowTest, FavouriteTogglesFromTheStarAndTheTable) {
  Alert alert{SN_GATE, OLDER};
  // Already read, so no read mark updates the row while the favourite is being toggled.
  alert.is_read = 1;
  insert(alert);
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  AlertsModel* model = window->main_model();
  wait_for_rows(model, 1);
  select(window->all_alerts(), 0);
  window->all_alerts()->details()->star_button()->click();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return value_of(model, 0, "is_favorite").toInt() == 1; }, 3000));

  // This click must come after the star's change has reached the model, as it toggles back from 1
  // to 0. The cell is scrolled into view first because visualRect() is only useful for a visible
  // cell, and its coordinates belong to the viewport, which therefore receives the click.
  QTableView* table = window->all_alerts()->table();
  const QModelIndex star = model->index(0, model->fieldIndex("is_favorite"));
  table->scrollTo(star);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(star).center());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return value_of(model, 0, "is_favorite").toInt() == 0; }, 3000));
}

TEST_F(AlertsDashboardWindowTest, LoadedAttachmentPlaysLoopedWhenStillSelected) {
  Alert alert{SN_GATE, OLDER};
  alert.is_read = 1;
  alert.attachments_status = int(AlertAttachmentStatus::LOADED);
  // The picture comes first and the clip's extension is in capitals, so the clip must be chosen by
  // its kind, whatever its place in the list or the case of its suffix.
  alert.attachments_processed = R"(["/cache/a.jpg", "/cache/clip.MKV"])";
  insert(alert);
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  wait_for_rows(window->main_model(), 1);
  select(window->all_alerts(), 0);
  AttachmentPlayer* player = window->all_alerts()->details()->attachment_player();
  // Selecting alone does not start playback: the player appears only later, once the selection has
  // lasted.
  EXPECT_FALSE(player->showing_player());
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->showing_player(); }, 3000));
  ASSERT_EQ(players_.size(), 1);
  EXPECT_EQ(players_.front()->url(), "/cache/clip.MKV");
  EXPECT_TRUE(players_.front()->loop());
  EXPECT_TRUE(players_.front()->is_playing());
}

// Alerts that keep only a picture show it in the player's place; a file
// that is no picture leaves the loaded state's icon.
TEST_F(AlertsDashboardWindowTest, LoadedPictureWithoutClipIsShownInstead) {
  QTemporaryDir cache;
  const QString picture = cache.filePath("still.jpg");
  QImage image(64, 36, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(picture));
  // The name has a picture's extension but the content cannot be decoded, so going by the suffix
  // alone would fail this case.
  const QString junk = cache.filePath("junk.png");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();

  const struct {
    QString attachment;
    // Empty when no file is to be shown and the status icon is expected in its place.
    QString shown_file;
  } cases[] = {{picture, picture}, {junk, {}}};
  // Serves as both the timestamp step and the expected row count: the first case is at OLDER +
  // 1000 with one row, the second at OLDER + 2000 with two.
  int inserted = 0;
  for (const auto& row : cases) {
    // Each case's alert is the newest, so it is the first row.
    Alert alert{SN_GATE, OLDER + 1000.0 * ++inserted};
    alert.is_read = 1;
    alert.attachments_status = int(AlertAttachmentStatus::LOADED);
    alert.attachments_processed = QString("[\"%1\"]").arg(row.attachment);
    insert(alert);
    auto window = open(make_dashboard("Gate", {SN_GATE}));
    wait_for_rows(window->main_model(), inserted);
    select(window->all_alerts(), 0);
    AttachmentPlayer* player = window->all_alerts()->details()->attachment_player();
    if (row.shown_file.isEmpty()) {
      // There is no change to poll for here, so a wrongly shown file gets some time to appear
      // before the icon is compared.
      QTest::qWait(200);
      EXPECT_EQ(player->picture()->picture(),
                attachment_status_icon(int(AlertAttachmentStatus::LOADED)));
    } else {
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return player->picture()->image_file() == row.shown_file; }, 3000));
    }
    EXPECT_FALSE(player->showing_player());
    EXPECT_TRUE(players_.isEmpty());
    window->stop();
  }
}

TEST_F(AlertsDashboardWindowTest, SaveWritesTheKeysAndSaveAsNewMakesAListedDashboard) {
  insert({SN_YARD, NEWER});
  const QJsonObject item = make_dashboard("Gate", {SN_GATE});
  auto window = open(item);
  EXPECT_EQ(window->main_model()->rowCount(), 0);
  DashboardConfigPanel* panel = window->config_panel();
  // The spaces around the name must be trimmed on saving, and the name check after the save looks
  // for the text without them.
  panel->name_edit()->setText("  Gate and yard ");
  panel->devices_tree()->device_item(SN_YARD)->setCheckState(0, Qt::Checked);
  panel->volume_slider()->setValue(40);
  panel->sound_group()->setChecked(false);
  panel->save_button()->click();

  const QString type = QString::fromLatin1(ALERTS_DASHBOARD_TYPE);
  // Reads the configuration through the manager and not from the window, directly after the click,
  // so saving has to be finished when click() returns. On failure the first member is null and the
  // second gives the path for the message.
  auto [document, path] =
      DashboardManager::get_configuration_for_instance(type, item.value("d_instance").toString());
  ASSERT_TRUE(document) << path.toStdString();
  const QString section = config::DEFAULT_SECTION;
  EXPECT_EQ(document->get(section, "name"), "Gate and yard");
  EXPECT_EQ(document->get(section, "devices"), QString("%1,%2").arg(SN_GATE, SN_YARD));
  EXPECT_EQ(document->get(section, "notification-play"), "0");
  EXPECT_EQ(document->get(section, "notification-volume"), "40");
  EXPECT_EQ(document->get(section, "notification-sound"), panel->sound_selector()->currentText());
  EXPECT_EQ(document->get(section, "alert_types"), panel->settings().alert_types);
  EXPECT_EQ(informations_.value(0), "Configuration saved for dashboard: Gate and yard");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->name() == "Gate and yard"; }, 3000));
  EXPECT_EQ(panel->name_edit()->text(), "Gate and yard") << "refilled from what was saved";
  // This alert was in the store from the start but belonged to no selected device, so it can only
  // appear if saving also renewed the model's filter.
  wait_for_rows(window->main_model(), 1);  // the yard's alert, under the new filter

  panel->name_edit()->setText("Night shift");
  panel->save_as_new_button()->click();
  const QMap<QString, QString> all = DashboardManager::get_all_dashboards(type, false, {});
  // The new id is not known in advance, so it is found by its name; key() gives an empty string
  // when no dashboard has that name.
  const QString created = all.key("Night shift");
  ASSERT_FALSE(created.isEmpty());
  EXPECT_NE(created, item.value("d_instance").toString());
  auto [copy, copy_path] = DashboardManager::get_configuration_for_instance(type, created);
  ASSERT_TRUE(copy) << copy_path.toStdString();
  EXPECT_EQ(copy->get(section, "devices"), QString("%1,%2").arg(SN_GATE, SN_YARD));
  EXPECT_EQ(informations_.value(1), "New dashboard created: Night shift");
  EXPECT_EQ(window->name(), "Gate and yard");  // this dashboard stays as it was
  EXPECT_EQ(panel->name_edit()->text(), "Gate and yard") << "the panel shows this one's again";
}

TEST_F(AlertsDashboardWindowTest, DropDownsOpenLeftwardsUnderTheirButtons) {
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  AlertsDashboardHeader* header = window->header();
  for (auto [button, menu] : {std::pair{header->config_button(), header->config_menu()},
                              std::pair{header->status_button(), header->status_menu()}}) {
    // The requested position is deliberately not the expected one: the menu must move itself to
    // its button's lower right corner.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QPoint under = button->mapToGlobal(QPoint(button->width(), button->height()));
    // QRect::right() is left + width - 1, hence the + 1. A menu at x 100 that is 200 wide has
    // right() 299, and its edge meets a button ending at 300.
    EXPECT_EQ(menu->geometry().right() + 1, under.x());
    EXPECT_EQ(menu->geometry().top(), under.y());
    menu->hide();
  }
}

TEST_F(AlertsDashboardWindowTest, TableShowsFavouriteStateCreatedAlertDeviceTitleInThatOrder) {
  auto window = open(make_dashboard("Gate", {SN_GATE}));
  AlertsModel* model = window->main_model();
  QHeaderView* header = window->all_alerts()->table()->horizontalHeader();
  QStringList expected;
  for (const char* column :
       {"is_favorite", "attachments_status", "created_at", "alert_type", "device_name", "title"})
    expected << model->headerData(model->fieldIndex(column), Qt::Horizontal).toString();
  QStringList shown_texts;
  // Walks the columns as they appear on screen. Moved sections keep their logical index, so each
  // position is translated before the model is asked for the text.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical))
      shown_texts << model->headerData(logical, Qt::Horizontal).toString();
  }
  EXPECT_EQ(shown_texts, expected);
  EXPECT_EQ(expected, QStringList({"", "", "Created", "Alert", "Device", "Title"}));
  // The first two headers are both empty, so the text comparison cannot tell them apart; their
  // order is checked by field index.
  EXPECT_EQ(header->logicalIndex(0), model->fieldIndex("is_favorite"));
  EXPECT_EQ(header->logicalIndex(1), model->fieldIndex("attachments_status"));
  // This is the newest-first order that the row numbers in the other tests depend on.
  EXPECT_EQ(header->sortIndicatorSection(), model->fieldIndex("created_at"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

}  // namespace
}  // namespace corvexa::dashboards::test
