/*
 * Shows one device's stream and limits settings in bound editors, next to a journal, an expert
 * editor and a log viewer. A download clears the manager's cache and refills it; the manager's
 * signal then opens the documents, which fills the editors, and starts a timer. The timer polls
 * because the log list and the log text arrive on their own schedule, through the guest
 * communicator. Once the stream name, the expert text and the log text are all there, the timer
 * stops and readiness is signalled. The widgets must be built before a download is started, since
 * the polling uses them without checking.
 */
#include "showcase_config_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "config/combobox_active.h"
#include "config/config_constants.h"
#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "config/expert_viewer_widget.h"
#include "config/line_edit_active.h"
#include "config/logfile_viewer_widget.h"
#include "config/slider_active.h"

namespace corvexa::config::test {

namespace {
constexpr int PROGRESS_PERIOD_MS = 100;
}

ShowcaseConfigWindow::ShowcaseConfigWindow(const QJsonObject& device,
                                           api::ApiOperAsyncComunicator* oper,
                                           api::ApiAsyncComunicator* guest, QWidget* parent)
    : SettingsMainAreaWindow(device, QString::fromLatin1(ICON_INPUTS), false, parent),
      manager_(new ConfigurationManager(device, oper, QString::fromLatin1(TOOL), this, nullptr, {},
                                        this)),
      guest_(guest) {
  connect(manager_, &ConfigurationManager::local_cache_reloaded, this,
          &ShowcaseConfigWindow::on_cache_reloaded);
  progress_ = new QTimer(this);
  progress_->setInterval(PROGRESS_PERIOD_MS);
  connect(progress_, &QTimer::timeout, this, &ShowcaseConfigWindow::poll_progress);
  // Has to come last: the tabs made in get_initial_tabs() use manager_ and guest_. Calling it from
  // a base constructor would not work either, because the overrides of this class are not in
  // effect there yet.
  build();
}

// The child widgets are deleted later, by the base destructor, so the pointers used in stop() can
// still be followed here.
ShowcaseConfigWindow::~ShowcaseConfigWindow() { stop(); }

void ShowcaseConfigWindow::start_download() {
  // Emptying the cache first keeps files of an earlier run from being taken for content of this
  // download.
  manager_->clear_cached_configs();
  manager_->reload_local_cache_async({manager_->get_configuration_streams_folder()},
                                     {manager_->get_configuration_limits_fullname()});
}

QWidget* ShowcaseConfigWindow::get_header_widget() {
  // The label shows rich text, so the device name is escaped; a name containing "<" would
  // otherwise be read as markup.
  auto* header = new QLabel(
      QStringLiteral("<h3>%1</h3>").arg(config().value("name").toString().toHtmlEscaped()), this);
  header->setObjectName("showcaseHeader");
  return header;
}

// The qualified call goes straight to the shell window's version, past whatever the settings base
// class would choose.
double ShowcaseConfigWindow::create_unique_id() {
  return shell::MainAreaWindow::create_unique_id();
}

QList<SettingsMainAreaWindow::InitialTab> ShowcaseConfigWindow::get_initial_tabs() {
  journal_ = new ConfigTextEditor(this);
  journal_->setReadOnly(true);
  journal_->set_highlighting(Highlighting::LOG);
  expert_ = new ExpertViewerWidget(manager_, this);
  logs_ = new LogfileViewerWidget(config(), {}, this, guest_);
  return {{make_editors_tab(), "Stream", QString::fromLatin1(ICON_INPUTS)},
          {journal_, "Journal", {}},
          {expert_, "Expert", QString::fromLatin1(ICON_EXPERT)},
          {logs_, "Logs", {}}};
}

QWidget* ShowcaseConfigWindow::make_editors_tab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  const QString stream = QString::fromLatin1(STREAM);
  const QString section = QString::fromLatin1(DEFAULT_SECTION);
  stream_name_ = new LineEditActive(tab, manager_, stream, section, "name", "", "Name");
  stream_enable_ = new CheckboxActive(tab, manager_, stream, section, "enable", false, "Enabled");
  stream_type_ = new ComboboxActive(tab, manager_, stream, section, "type", 4, "Source",
                                    {{2, "Video file"}, {4, "RTSP camera"}});
  // The slider's default is 1 and its range runs from 1 to MAX_STREAMS. The lambda turns a
  // position into the value to store, here the same integer.
  max_streams_ = new SliderActive(tab, manager_, manager_->get_configuration_limits_fullname(),
                                  "streams", "max_streams", 1, "Streams at most", 1, MAX_STREAMS,
                                  false, nullptr, [](int position) { return QVariant(position); });
  for (QWidget* editor :
       std::initializer_list<QWidget*>{stream_name_, stream_enable_, stream_type_, max_streams_})
    layout->addWidget(editor);
  layout->addStretch(1);
  return tab;
}

void ShowcaseConfigWindow::close_tab_widget(int index) { _close_tab(index); }

void ShowcaseConfigWindow::add_status_message(const QString& text) {
  const QString stamp =
      QDateTime::currentDateTime().toString(QString::fromLatin1(LOG_FORMAT_DATE_TIME));
  // Kept without the time stamp, so that callers can compare exact texts, and kept before the
  // check below, so that messages arriving before the journal widget exists are not lost from the
  // list.
  journal_lines_ << text;
  if (!journal_) return;
  journal_->append(stamp + " - " + text + "\n");
  journal_->fit_line_number_margin();
}

void ShowcaseConfigWindow::on_cache_reloaded() {
  // Opening the documents announces them; the bound editors fill themselves.
  for (const QString& name : manager_->get_configuration_streams_all_names())
    manager_->get_configuration(manager_->get_configuration_stream_fullname(name));
  manager_->get_configuration(manager_->get_configuration_limits_fullname());
  // Shown after the documents have been opened, so the expert editor finds the stream already
  // loaded.
  expert_->show_config(QString::fromLatin1(STREAM));
  progress_->start();
}

void ShowcaseConfigWindow::poll_progress() {
  // An empty list means the listing has not arrived yet, so the next tick tries again. The flag
  // limits this to one request; without it each tick would reload the log until its text came in.
  if (!log_requested_ && logs_->logfiles_list()->count() > 0) {
    log_requested_ = true;
    logs_->logfiles_list()->setCurrentIndex(0);
    logs_->reload_log();
  }
  if (ready_sent_ || !content_shown()) return;
  // Set before the signal goes out, so a slot that runs the event loop cannot cause a second
  // content_ready().
  ready_sent_ = true;
  progress_->stop();
  Q_EMIT content_ready();
}

// Non-empty text stands for arrived content, so a stream without a name or a log without lines
// does not count as shown.
bool ShowcaseConfigWindow::content_shown() const {
  return !stream_name_->line_edit()->text().isEmpty() && !expert_->editor()->text().isEmpty() &&
         !logs_->editor()->text().isEmpty();
}

// May run more than once, for instance on an explicit call and again from the destructor; the flag
// makes later calls do nothing. The pointer checks cover a window stopped before its tabs were
// made.
void ShowcaseConfigWindow::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (progress_) progress_->stop();
  for (BoundEditor* editor : std::initializer_list<BoundEditor*>{stream_name_, stream_enable_,
                                                                 stream_type_, max_streams_})
    if (editor) editor->stop();
  if (expert_) expert_->stop();
}

}  // namespace corvexa::config::test
