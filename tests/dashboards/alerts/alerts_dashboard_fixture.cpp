/*
 * Builds a complete alerts dashboard environment around a temporary folder, with fakes wherever a
 * test would otherwise need a device, a dialog or a video. The constructor wires registry,
 * connection manager and synchroniser into the shell's services, and open() passes these to the
 * window together with the shortened delays and recording callbacks. A test typically creates a
 * dashboard, inserts alerts straight into the database, announces them and waits for the model to
 * show them. The dashboards root and the mini player maker are process-wide settings, so the
 * destructor resets both.
 */
#include "alerts_dashboard_fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_model.h"
#include "support/registry_records.h"

namespace corvexa::dashboards::test {

namespace {

// Qt keeps database connections in a global table by name. A name of its own keeps the fixture's
// writes apart from the store's connections.
constexpr const char* INSERT_CONNECTION = "alerts_dashboard_fixture";

}  // namespace

AlertsDashboardFixture::AlertsDashboardFixture() {
  // Has to come first, because dashboards_root() is read back below to place the synchroniser's
  // folder.
  LocalConfigDir::set_dashboards_root(folder_.filePath("dashboards"));
  shell_.registry().replace_all(
      {corvexa::test::RecordBuilder::device("d-gate", "Gate").set("serial-number", SN_GATE).json(),
       corvexa::test::RecordBuilder::device("d-yard", "Yard")
           .set("serial-number", SN_YARD)
           .json()});
  conn::SecuredConnectionOptions connection_options;
  // A callback rather than a copy, so the manager sees the registry as it is at the time of each
  // call.
  connection_options.registry = [this] { return shell_.registry().records(); };
  cman_ = std::make_unique<conn::SecuredConnectionManager>(connection_options);
  shell_.set_cman(cman_.get());
  SharedDataSyncOptions sync_options;
  sync_options.cman = cman_.get();
  sync_options.dashboards_folder = LocalConfigDir::dashboards_root();
  sync_ = std::make_unique<SharedDataSync>(sync_options);
  shell_.mutable_services().shared_sync = sync_.get();

  options_.register_delay = std::chrono::milliseconds(5);
  options_.attachment_delay = std::chrono::milliseconds(60);
  options_.read_delay = std::chrono::milliseconds(200);
  options_.status_first_delay = std::chrono::milliseconds(5);
  options_.status_connection_delay = std::chrono::milliseconds(5);
  // Records the text instead of opening a message box, which would block the test until someone
  // closed it.
  options_.dialogs.information = [this](QWidget*, const QString&, const QString& text) {
    informations_.append(text);
  };
  options_.open_live = [this](const QJsonObject& item) { live_items_.append(item); };
  options_.open_archive = [this](const QJsonObject& item, const QDateTime&) {
    archive_items_.append(item);
  };
  // The maker is global and captures this, so it must not stay installed after the fixture is
  // gone.
  playback::set_mini_player_maker(
      [this](const shell::AppServices&, const playback::MiniPlayerOptions&, QWidget* parent) {
        auto* player = new FakeMiniPlayer(parent);
        // A borrowed pointer: the player is created with a parent widget, so do not use it after
        // that widget is destroyed.
        players_.append(player);
        return player;
      });
}

AlertsDashboardFixture::~AlertsDashboardFixture() {
  playback::set_mini_player_maker({});
  // Closed before the insert connection and while the manager it points to still exists. The
  // members then die in reverse order of declaration, sync_ before cman_.
  sync_->close();
  AlertsDataSync::close_connection(INSERT_CONNECTION);
  LocalConfigDir::set_dashboards_root({});
}

shell::AppServices AlertsDashboardFixture::services() const {
  return const_cast<corvexa::test::TestShellWindow&>(shell_).mutable_services();
}

QJsonObject AlertsDashboardFixture::make_dashboard(const QString& name,
                                                   const QStringList& serials) {
  const QString type = QString::fromLatin1(ALERTS_DASHBOARD_TYPE);
  const QString instance = DashboardManager::create_new_dashboard_instance(type, name);
  DashboardManager manager(type, instance);
  config::RawConfigParserNotifable* document = manager.get_configuration();
  // Not an ASSERT, which needs a function returning void. The null check below therefore keeps a
  // failed lookup from crashing.
  EXPECT_NE(document, nullptr);
  if (document) {
    // Stored as one comma-separated text, for example "SN-GATE,SN-YARD".
    document->set(config::DEFAULT_SECTION, "devices", serials.join(','));
    document->notify_changed(config::DEFAULT_SECTION, nullptr);
  }
  return {{"d_type", type}, {"d_instance", instance}, {"d_name", name}};
}

std::unique_ptr<AlertsDashboardMainWidget> AlertsDashboardFixture::open(const QJsonObject& item) {
  auto window = std::make_unique<AlertsDashboardMainWidget>(item, services(), QString(), options_);
  window->resize(1200, 800);
  window->show();
  return window;
}

void AlertsDashboardFixture::insert(const Alert& alert) {
  // The first insert opens the connection and later ones reuse it by name.
  QSqlDatabase db = QSqlDatabase::contains(INSERT_CONNECTION)
                        ? QSqlDatabase::database(INSERT_CONNECTION)
                        : AlertsDatabase::open(sync_->alerts()->database_path(), INSERT_CONNECTION);
  const QDateTime created = QDateTime::fromMSecsSinceEpoch(qint64(alert.created_timestamp));
  // Typed nulls, so the columns receive SQL NULL rather than an empty text or 0.
  const QVariant null_text{QMetaType::fromType<QString>()};
  const QVariant null_double{QMetaType::fromType<double>()};
  AlertRow row;
  row.created_timestamp = alert.created_timestamp;
  row.serial_number = alert.serial;
  // Matched to the columns by position alone, so a change to the column order must be repeated
  // here.
  row.values = {alert.created_timestamp,
                alert.serial,
                QStringLiteral("Gate"),
                alert.title,
                alert.message,
                alert.alert_type,
                alert.tags,
                QDateTime::currentDateTime(),
                created,
                alert.attachments_status,
                QString(),
                alert.is_read,
                null_double,
                null_double,
                alert.attachments_processed,
                null_text,
                alert.is_favorite,
                0};
  const InsertOutcome outcome = AlertsDatabase::insert_rows(db, {row}, {});
  // A failure leaves only this function, and the calling test goes on.
  ASSERT_EQ(outcome.inserted, 1) << outcome.error.toStdString();
}

// Only emits the signal and writes nothing, so insert the rows first if the model is to find them.
void AlertsDashboardFixture::announce(const QString& serial, int count) {
  Q_EMIT sync_->alerts()->rows_added(serial, count);
}

void AlertsDashboardFixture::wait_for_rows(AlertsModel* model, int rows) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == rows; }, 5000))
      << "rows: " << model->rowCount() << ", expected " << rows;
}

}  // namespace corvexa::dashboards::test
