/*
 * Builds the form, the test and help tabs and the optional latency chart, then fills them from a
 * copy of the device record. load_record() runs once the widgets exist and completes that copy
 * with defaults; get_configuration() goes the other way and makes a new record from the widgets.
 * Connection notices and pings update the dialog while it is open, filtered by the record's id.
 * Nothing here saves the record: the caller takes it after Ok and calls save_grafana_api_key()
 * separately, once the device's id is known.
 */
#include "devices/edit_device_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "conn/device_measurements.h"
#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "core/utilities.h"
#include "devices/connection_problem.h"
#include "devices/dialog_hooks.h"
#include "playback/realtime_chart.h"
#include "shell/help_shortcut.h"
#include "shell/toggle_switch.h"
#include "widgets/stylable.h"

namespace corvexa::devices {

namespace {

const QStringList ROLES{"viewer", "operator", "admin"};
const char* const HELP_ICON = "help_FILL0_wght300_GRAD0_opsz48.svg";

playback::RealtimeChartAreaSettings latency_chart_settings() {
  playback::RealtimeChartAreaSettings settings;
  settings.seconds_per_group = 1;
  settings.style = playback::STYLE_SQUARED_BARS2;
  settings.group_value_mode = playback::PAINT_AVG;
  settings.bar_width = playback::AREA_BAR_WIDTH;
  settings.grid_lines = false;
  return settings;
}

// The folder the key chooser opened last in this run.
QString& last_key_folder() {
  static QString folder;
  return folder;
}

// Where the key chooser opens: beside the key already named, else where it
// was last, else ~/.ssh, else the home folder.
QString key_folder_for(const QString& current_key) {
  const QFileInfo current(current_key);
  // The key file itself need not exist, only its folder: with "/srv/keys/a.id" named and /srv/keys
  // present, the chooser opens in /srv/keys.
  if (!current_key.isEmpty() && current.absoluteDir().exists()) return current.absolutePath();
  if (!last_key_folder().isEmpty() && QDir(last_key_folder()).exists()) return last_key_folder();
  const QString ssh = QDir::home().filePath(".ssh");
  return QDir(ssh).exists() ? ssh : QDir::homePath();
}

// Fills a missing key with its default and returns the value.
QJsonValue take(QJsonObject& record, const char* key, const QJsonValue& default_value) {
  // Only a missing key is filled. One present as null stays null, and the caller's toString() or
  // toBool() then gives an empty string or false.
  if (!record.contains(key)) record[key] = default_value;
  return record.value(key);
}

}  // namespace

EditDeviceDialog::EditDeviceDialog(const shell::AppServices& services, const QJsonObject& record,
                                   bool show_ping, QWidget* parent, CredentialStore store)
    : QDialog(parent), services_(services), record_(record), store_(std::move(store)) {
  setModal(true);
  setWindowTitle(record_.value("id").toString().isEmpty() ? tr("Add new connection")
                                                          : tr("Edit connection"));
  setWindowIcon(get_stylable_icon(DEVICE_ICON_NAME));
  setMinimumWidth(1200);
  shell::set_help_key(this, DEVICE_HELP_PAGE);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(build_fields(show_ping));
  splitter->addWidget(build_tabs());
  splitter->setStretchFactor(1, 1);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Ok only closes the dialog with Accepted; the fields stay readable afterwards through
  // get_configuration().
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons_);

  // The order counts: show_connection() looks the device up by the id in the record and writes
  // into widgets made by both build functions, and update_ok() needs the name that load_record()
  // has put into its field.
  load_record();
  show_connection();
  update_ok();

  if (services_.cman)
    connect(services_.cman, &conn::SecuredConnectionManager::connection_status_changed, this,
            &EditDeviceDialog::on_connection_status_changed);
  if (chart_ && services_.mman)
    connect(services_.mman, &conn::DeviceMeasurements::tcp_ping, this,
            &EditDeviceDialog::on_tcp_ping);
  // Typing starts with the name, the one field a new connection must have.
  name_->setFocus(Qt::OtherFocusReason);
}

QWidget* EditDeviceDialog::build_fields(bool show_ping) {
  auto* panel = new QWidget(this);
  auto* form = new QFormLayout;

  id_ = new QLineEdit(panel);
  // The id is shown but never typed. A new connection has none yet, which is why
  // save_grafana_api_key() is given the id as an argument.
  id_->setReadOnly(true);
  name_ = new QLineEdit(panel);
  ip_ = new QLineEdit(panel);
  role_ = new QComboBox(panel);
  role_->addItems(ROLES);
  key_ = new QLineEdit(panel);
  browse_ = new QPushButton(tr("Browse"), panel);
  grafana_ = new QLineEdit(panel);
  grafana_->setEchoMode(QLineEdit::Password);
  pageant_ = new shell::ToggleSwitch(panel);
  auto_reconnect_ = new shell::ToggleSwitch(panel);
  trace_ = new shell::ToggleSwitch(panel);
  status_ = new QLineEdit(panel);
  status_->setReadOnly(true);

  auto* key_row = new QHBoxLayout;
  key_row->addWidget(key_, 1);
  key_row->addWidget(browse_);

  form->addRow(tr("Id"), id_);
  form->addRow(tr("Name of this connection"), name_);
  form->addRow(tr("IP or Hostname[:Port]"), ip_);
  form->addRow(tr("Role"), role_);
  form->addRow(tr("Key file"), key_row);
  form->addRow(tr("Grafana API Key"), grafana_);
  form->addRow(tr("Manage key with pageant\nwindows only feature"), pageant_);
  form->addRow(tr("Auto connect"), auto_reconnect_);
  form->addRow(tr("Trace ssh connection"), trace_);
  form->addRow(tr("Connection status"), status_);
  // Why the device is not connected, and when it is tried again.
  problem_ = new QLabel(panel);
  problem_->setObjectName("connectionProblem");
  problem_->setWordWrap(true);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problem_->hide();
  form->addRow(QString(), problem_);

  auto* layout = new QVBoxLayout(panel);
  layout->addLayout(form);
  // Without show_ping the chart stays null, so its users test for that first.
  if (show_ping) {
    chart_ = new playback::RealtimeChart(tr(LATENCY_CHART_TITLE), "ms", false, "{:03.0f}", true,
                                         playback::STYLE_SQUARED_BARS2, latency_chart_settings(),
                                         false, panel);
    layout->addWidget(chart_);
  }
  layout->addStretch(1);

  connect(browse_, &QPushButton::clicked, this, &EditDeviceDialog::browse_key_file);
  // editingFinished comes when the field is left or Enter is pressed, not on each keystroke, and
  // setText() does not raise it. The constructor therefore calls update_ok() itself after loading.
  connect(name_, &QLineEdit::editingFinished, this, &EditDeviceDialog::update_ok);
  return panel;
}

QWidget* EditDeviceDialog::build_tabs() {
  tabs_ = new QTabWidget(this);
  tabs_->setTabPosition(QTabWidget::East);

  test_ = new ConnectionTest(tabs_);
  test_->set_manager(services_.cman, services_.worker_pool);
  // Asked for when the test needs a record, so it runs on what the fields hold at that time,
  // unsaved edits included. The result also replaces record_.
  test_->set_record_source([this] {
    record_ = get_configuration();
    return record_;
  });
  connect(test_, &ConnectionTest::test_started, this, &EditDeviceDialog::on_test_started);
  connect(test_, &ConnectionTest::test_finished, this, &EditDeviceDialog::on_test_finished);
  tabs_->addTab(test_, get_stylable_icon(DEVICE_ICON_NAME), tr("Connection test"));

  help_ = new QTextBrowser(tabs_);
  help_->setObjectName("help");
  help_->setMinimumWidth(400);
  help_->setOpenExternalLinks(true);
  const QString page = application_path(QStringLiteral("help/%1.html").arg(DEVICE_HELP_PAGE));
  // A help page that is not installed leaves the browser empty; the tab is still there.
  if (QFileInfo::exists(page))
    help_->setSource(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
  tabs_->addTab(help_, get_stylable_icon(HELP_ICON), tr("Help"));
  return tabs_;
}

void EditDeviceDialog::load_record() {
  id_->setText(take(record_, "id", "").toString());
  name_->setText(take(record_, "name", "").toString());
  ip_->setText(take(record_, "ip", "").toString());
  const int role = ROLES.indexOf(take(record_, "user_role", "viewer").toString());
  // A role outside the list gives index -1 and falls back to the first entry: "guest" is shown as
  // "viewer", and get_configuration() then returns "viewer".
  role_->setCurrentIndex(role < 0 ? 0 : role);
  key_->setText(take(record_, "key", "").toString());
  pageant_->setChecked(take(record_, "pageant", false).toBool());
  auto_reconnect_->setChecked(take(record_, "auto_reconnect", false).toBool());
  trace_->setChecked(take(record_, "trace", false).toBool());
  take(record_, "grafana_api_key", "");
  loaded_grafana_key_ = grafana_api_key_for(record_, store_);
  // True when the key in use equals the one written in the record, as with old records.
  // save_grafana_api_key() then writes it to the store even if the user did not touch the field.
  key_only_in_record_ = !loaded_grafana_key_.isEmpty() &&
                        loaded_grafana_key_ == record_.value("grafana_api_key").toString();
  grafana_->setText(loaded_grafana_key_);
  // An absent or null serial number leaves serial_ unset, which get_configuration() turns into no
  // key at all rather than an empty string.
  if (record_.contains("serial-number") && !record_.value("serial-number").isNull())
    serial_ = record_.value("serial-number").toString();
}

void EditDeviceDialog::show_connection() {
  const QString id = record_.value("id").toString();
  // A new connection has no id and so nothing to look up; the status and the problem line keep
  // their initial state.
  if (id.isEmpty()) return;
  if (!services_.cman) return;
  const std::optional<conn::SecuredConnection> connection =
      services_.cman->get_connection(id, true);
  if (!connection) return;
  status_->setText(conn::status_name(connection->connection_status));
  const QString problem = connection_problem_text(*connection);
  problem_->setText(problem);
  // An empty problem text hides the line, so an old failure does not stay on screen after the
  // device connects.
  problem_->setVisible(!problem.isEmpty());
  test_->set_log(connection->dump_str());
}

void EditDeviceDialog::on_connection_status_changed(const QString& id) {
  // During a test the notice is dropped, because show_connection() would overwrite the status and
  // the log that belong to the test.
  if (id.isEmpty() || id != record_.value("id").toString() || test_->is_running()) return;
  show_connection();
}

void EditDeviceDialog::on_tcp_ping(const QString& id, double seconds) {
  if (!chart_ || id.isEmpty() || id != record_.value("id").toString()) return;
  // Any negative time counts as a timeout. It changes the title and adds no value to the chart;
  // the next answer restores the title.
  if (seconds < 0) {
    chart_->set_title(tr(LATENCY_TIMEOUT_TITLE));
    return;
  }
  chart_->set_title(tr(LATENCY_CHART_TITLE));
  // Seconds become milliseconds: 0.025 is charted as 25.
  chart_->add_value(seconds * 1000);
}

QJsonObject EditDeviceDialog::get_configuration() const {
  QJsonObject out{{"type", "device"}};
  // The group has no field in the form, so it is copied from the record; without it,
  // populate_registry_tree() would put the edited device at the top level. Other keys without a
  // field are not carried over, so a new setting needs a line both here and in load_record().
  if (record_.contains("group_id")) out["group_id"] = record_.value("group_id");
  out["id"] = id_->text();
  out["ip"] = ip_->text();
  out["user_role"] = role_->currentText();
  out["key"] = key_->text();
  out["name"] = name_->text();
  out["auto_reconnect"] = auto_reconnect_->isChecked();
  out["trace"] = trace_->isChecked();
  out["pageant"] = pageant_->isChecked();
  // Always blank, so that the key does not reach whatever stores this record; the real one is
  // handed out by grafana_api_key() and saved by save_grafana_api_key().
  out["grafana_api_key"] = "";
  if (serial_) out["serial-number"] = *serial_;
  return out;
}

QString EditDeviceDialog::grafana_api_key() const { return grafana_->text(); }

bool EditDeviceDialog::save_grafana_api_key(const QString& device_id) {
  if (device_id.isEmpty()) return false;
  const QString key = grafana_->text();
  // Nothing to store or remove: the store is not asked at all, so a desktop
  // without one is no obstacle to devices that have no Grafana key. A key
  // loaded from an old record still moves into the store.
  const bool same_device = device_id == record_.value("id").toString();
  if (key.isEmpty() && loaded_grafana_key_.isEmpty()) return true;
  // An unchanged key is skipped only for the same id. Under another id, such as that of a newly
  // added device, the store is written even if the text is the same.
  if (same_device && key == loaded_grafana_key_ && !key_only_in_record_) return true;
  const CredentialResult result =
      key.isEmpty() ? store_.remove(device_id) : store_.write(device_id, key);
  if (!result.ok)
    dialog_hooks().warning(
        this, tr("Grafana API Key"),
        tr("The Grafana API key of this device was not saved.\n\n%1").arg(result.error));
  return result.ok;
}

QString EditDeviceDialog::key_file_filter() {
  // Keys come under many names (id_ed25519, operator.id, ...): every file is
  // offered first.
#if defined(Q_OS_LINUX)
  return QStringLiteral("All files (*);;Id files (*.id)");
#else
  return QStringLiteral("All files (*);;PPK files (*.ppk)");
#endif
}

void EditDeviceDialog::browse_key_file() {
  const QString path = dialog_hooks().open_file_name(
      this, tr("Key file"), key_folder_for(key_->text()), key_file_filter());
  // An empty path means the chooser was cancelled; the key field and the remembered folder stay as
  // they were.
  if (path.isEmpty()) return;
  key_->setText(path);
  last_key_folder() = QFileInfo(path).absolutePath();
}

void EditDeviceDialog::update_ok() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!name_->text().isEmpty());
}

void EditDeviceDialog::on_test_started() {
  status_->clear();
  // The old serial number is dropped at the start, so a test that ends without a record cannot
  // leave it to be saved with changed connection data.
  serial_.reset();
}

void EditDeviceDialog::on_test_finished(const OptionalConnection& record) {
  // No record means the test has nothing to report; the status and serial number stay cleared by
  // on_test_started().
  if (!record) return;
  status_->setText(conn::status_name(record->connection_status));
  serial_ = record->serial_number();
}

}  // namespace corvexa::devices
